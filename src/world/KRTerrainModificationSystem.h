// The editable layer over a loaded legacy map: per cell, what an editing session changed (height,
// texture layers and direction, the NOWAY flag, the legacy object, the water index and the editor's
// object placements), beside the map's original values. It answers height queries with the changes
// applied, marches rays over the modified ground, tells the terrain renderer which chunks to
// rebuild and writes the changes into the map data on request. Heights are in height units (the
// map's raw height byte); world height = units × the map's height scale. Main thread only.
//
// The session keeps its instance across a session's end and unbinds it from the resource file
// then; bindRscFile stays overridable for that seam.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <glm/vec3.hpp>

class V2MapFile;
class V2MapRscFile;

class KRTerrainModificationSystem {
public:
    enum class BrushShape : std::uint8_t { Circle = 0, Square = 1 };
    enum class ObjectHeightMode : std::uint8_t { GroundLevel = 0, WaterLevel = 1, Custom = 2 };

    struct HeightDelta {
        std::int8_t delta = 0;
        std::uint8_t original = 0;   // height units of the cell when the entry was made
    };
    struct TextureDelta {            // −1 = not changed
        std::int16_t textureA = -1;
        std::int16_t textureB = -1;
        std::int8_t direction = -1;  // quarter turns 0..3
    };
    struct FlagDelta {
        std::int8_t noway = 0;       // 1 set, −1 cleared, 0 not changed
        std::int32_t object = 0;     // 0 not changed, −1 removed, n + 1 = legacy object n placed
    };
    struct WaterDelta {
        std::int16_t waterIndex = -1;   // negative = not changed
        std::int16_t originalIndex = 0;
    };
    struct ObjectDelta {
        std::int32_t objectIndex = -1;     // −1 not changed, −2 removed, ≥ 0 placed
        std::int32_t originalIndex = -1;   // −1 = none
        std::int8_t rotation = 0;          // quarter turns 0..3
        std::int8_t originalRotation = 0;
        ObjectHeightMode heightMode = ObjectHeightMode::GroundLevel;
        float heightOffset = 0.0f;         // world units, used by Custom
    };
    using ChunkKey = std::pair<int, int>;   // (chunk column, chunk row)

    static constexpr std::uint16_t spawnPointObject = 65534;

    KRTerrainModificationSystem() = default;
    virtual ~KRTerrainModificationSystem();
    KRTerrainModificationSystem(const KRTerrainModificationSystem&) = delete;
    KRTerrainModificationSystem& operator=(const KRTerrainModificationSystem&) = delete;

    // An empty map handle keeps the cached sizes of the previous one.
    void bind(std::shared_ptr<V2MapFile> map, int chunkSize);
    virtual void bindRscFile(std::shared_ptr<V2MapRscFile> resources);
    const std::shared_ptr<V2MapFile>& map() const { return m_map; }
    int chunkSize() const { return m_chunkSize; }

    // ---- heights (false and no effect without a map or outside it) ----
    bool modifyHeight(int x, int z, int steps);
    bool setHeight(int x, int z, std::uint8_t height);
    std::uint8_t getModifiedHeight(int x, int z) const;
    std::uint8_t getOriginalHeight(int x, int z) const;
    std::uint8_t getOriginalHeightFromMap(int x, int z) const;
    bool isModified(int x, int z) const;
    float getModifiedHeightAtWorld(float worldX, float worldZ) const;   // bilinear, world units
    bool raycastModifiedTerrain(const glm::vec3& origin, const glm::vec3& target, float maxDistance,
                                glm::vec3& hitOut) const;

    // ---- other cell edits (ignored without a map or outside it) ----
    void modifyTexture(int x, int z, int textureA, int textureB, int direction);
    void modifyNowayFlag(int x, int z, bool set);
    void modifyObject(int x, int z, int objectIndex);
    void placeObject(int x, int z, int objectIndex, int rotation, ObjectHeightMode heightMode, float heightOffset);
    const ObjectDelta* getObjectDelta(int x, int z) const;
    void modifyWater(int x, int z, int waterIndex);

    // ---- chunks and application ----
    void markChunkDirty(int x, int z);
    void markAdjacentChunksDirty(int x, int z);
    // The chunks changed since the last call; may name a chunk one past the last column or row.
    std::set<ChunkKey> consumeDirtyChunks();
    void applyToMapData();
    void applyObjectModifications();
    // Drops the height and texture changes (marking their chunks dirty); flags, objects and water stay.
    void clear();

    bool hasUnsavedChanges() const { return m_modified; }

    // Read directly by the session start and the file writer.
    std::map<std::int32_t, HeightDelta> heightModifications;
    std::map<std::int32_t, TextureDelta> textureModifications;
    std::map<std::int32_t, FlagDelta> flagModifications;
    std::map<std::int32_t, WaterDelta> waterModifications;
    std::map<std::int32_t, ObjectDelta> objectModifications;
    std::function<void(int, int)> chunkDirtyListener;   // called by every markChunkDirty

private:
    bool inside(int x, int z) const;
    int cellIndex(int x, int z) const { return x + z * m_mapWidth; }
    std::uint8_t mapHeightUnits(float worldHeight) const;
    std::uint8_t terrainHeightUnits(int index) const;
    std::uint8_t currentHeight(int x, int z) const;
    void storeHeight(int x, int z, int original, int delta);
    void rebuildLandingsAround(std::uint16_t before, int after);

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_rsc;
    int m_mapWidth = 0, m_mapHeight = 0;
    int m_chunkSize = 32;
    float m_tileLength = 16.0f;
    float m_heightScale = 1.0f;
    std::set<ChunkKey> m_dirtyChunks;
    bool m_modified = false;
};
