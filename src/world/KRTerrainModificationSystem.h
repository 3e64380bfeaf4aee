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
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
    struct TrophySlotData {
        std::int32_t x = 0, z = 0;      // cell
        float rotation = 0.0f;          // facing of the displayed trophy
        float offsetX = 0.0f, offsetZ = 0.0f;   // display point offset from the cell
    };
    struct CustomWaterEntity {
        std::int32_t rscIndex = -1;     // water record in the resource file; −1 until registered
        std::int32_t textureId = 0;
        std::int32_t waterLevel = 50;   // height units
        float transparency = 0.5f;      // 0 opaque, 1 fully transparent
        std::int32_t fogR = 0, fogG = 50, fogB = 100;
        std::string name;
    };
    // A full copy of the edit state, taken before an edit and restored by undo or redo.
    struct UndoState {
        std::map<std::int32_t, HeightDelta> heightModifications;
        std::map<std::int32_t, TextureDelta> textureModifications;
        std::map<std::int32_t, FlagDelta> flagModifications;
        std::map<std::int32_t, WaterDelta> waterModifications;
        std::map<std::int32_t, ObjectDelta> objectModifications;
        std::vector<TrophySlotData> trophySlots;
        std::vector<CustomWaterEntity> customWaterEntities;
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

    // ---- brushes (world position and radius; nothing without a map or with radius ≤ 0) ----
    // Raises (strength > 0) or lowers by strength world units, at least one unit a touched cell.
    void applyBrush(float worldX, float worldZ, float radius, float strength, bool smooth, BrushShape shape);
    // Pulls the cells toward their falloff-weighted mean height; the fourth value is unused.
    void applyLevelBrush(float worldX, float worldZ, float radius, float ignored, float strength, BrushShape shape);
    // Pulls toward targetHeight (world units) with a plateau whose edge falls off over edgeSmoothness.
    void applySetHeightBrush(float worldX, float worldZ, float radius, float targetHeight, float edgeSmoothness,
                             float strength, BrushShape shape);
    // Pulls each cell toward the mean of its neighbours by smoothingGoal.
    void applySmoothBrush(float worldX, float worldZ, float radius, float smoothingGoal, float strength,
                          BrushShape shape);
    // Re-slopes cells steeper than thresholdAngle on all four sides to targetAngle (degrees).
    void applyEdgeAngleBrush(float worldX, float worldZ, float radius, float targetAngle, float thresholdAngle,
                             float strength, BrushShape shape);

    // ---- trophy slots and custom water bodies ----
    void addTrophySlot(const TrophySlotData& slot);   // replaces the slot of the same cell
    void removeTrophySlot(int x, int z);              // every slot of the cell
    bool hasTrophySlotAt(int x, int z) const;
    std::optional<TrophySlotData> getTrophySlotAt(int x, int z) const;
    int addCustomWaterEntity(const CustomWaterEntity& body);   // returns its list position
    void updateCustomWaterEntity(int index, const CustomWaterEntity& body);
    void removeCustomWaterEntity(int index);
    std::optional<CustomWaterEntity> getCustomWaterEntity(int index) const;
    void registerCustomWaterWithRsc(CustomWaterEntity& body);

    // ---- undo and redo ----
    void pushUndoState();
    bool undo();
    bool redo();

    // ---- the modification file ----
    bool saveToJson(const std::string& path) const;
    bool loadFromJson(const std::string& path);
    // Merges the document into the current state; loading twice adds the height deltas twice.
    bool loadFromJsonData(const nlohmann::json& document, const std::string& sourceName);
    // The file at path when it exists, then the mod's patch on top of it.
    bool loadFor(const std::string& path, const nlohmann::json* patch);

    bool hasUnsavedChanges() const { return m_modified; }

    // Read directly by the session start and the file writer.
    std::map<std::int32_t, HeightDelta> heightModifications;
    std::map<std::int32_t, TextureDelta> textureModifications;
    std::map<std::int32_t, FlagDelta> flagModifications;
    std::map<std::int32_t, WaterDelta> waterModifications;
    std::map<std::int32_t, ObjectDelta> objectModifications;
    std::vector<TrophySlotData> trophySlots;
    std::vector<CustomWaterEntity> customWaterEntities;
    std::function<void(int, int)> chunkDirtyListener;   // called by every markChunkDirty

    std::vector<UndoState> undoStack, redoStack;         // newest last
    static constexpr std::size_t maxUndoStates = 20;

private:
    bool inside(int x, int z) const;
    int cellIndex(int x, int z) const { return x + z * m_mapWidth; }
    std::uint8_t mapHeightUnits(float worldHeight) const;
    std::uint8_t terrainHeightUnits(int index) const;
    std::uint8_t currentHeight(int x, int z) const;
    void storeHeight(int x, int z, int original, int delta);
    void rebuildLandingsAround(std::uint16_t before, int after);
    // What the map held on a cell before the first undo snapshot: the editor writes textures,
    // flags and objects into the map as well, and a restore returns cells no snapshot lists to it.
    struct PristineCell {
        std::int16_t textureA = 0, textureB = 0;
        std::int8_t direction = 0;
        bool noway = false;
        std::uint16_t object = 0;
    };
    void rememberPristineMap();
    const PristineCell* pristineAt(std::int32_t index) const;

    // brushes
    struct BrushFrame;
    BrushFrame brushFrame(float worldX, float worldZ, float radius, BrushShape shape, int margin) const;
    void writeBrushHeight(int x, int z, float height);

    // undo and redo
    UndoState snapshot() const;
    void restore(UndoState&& state);
    void markRestoredCells(const UndoState& replaced);
    void revertCellsOnlyIn(const UndoState& replaced);
    void reapplyFlagsAndWater();
    void writeWaterIndex(int index, int waterIndex);

    // file sections
    int loadHeightSection(const nlohmann::json& entries);
    int loadTextureSection(const nlohmann::json& entries);
    int loadFlagSection(const nlohmann::json& entries);
    int loadTrophySection(const nlohmann::json& entries);
    int loadCustomWaterSection(const nlohmann::json& entries);
    int loadWaterSection(const nlohmann::json& entries);
    int loadObjectSection(const nlohmann::json& entries);
    nlohmann::json toJson() const;
    std::vector<PristineCell> m_pristine;   // one a cell once the first snapshot was taken

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_rsc;
    int m_mapWidth = 0, m_mapHeight = 0;
    int m_chunkSize = 32;
    float m_tileLength = 16.0f;
    float m_heightScale = 1.0f;
    std::set<ChunkKey> m_dirtyChunks;
    bool m_modified = false;
};
