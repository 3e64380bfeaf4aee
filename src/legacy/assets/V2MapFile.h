// The in-memory grid of one hunt area, read from a legacy .MAP file: per tile the ground
// height, two terrain texture layers, the placed object, flags, baked light maps, water and
// object heights, and at half resolution the fog zones and ambient sound areas; plus the
// tables derived after loading (landings, first-game water levels, placement heights).
// Tiles are 16 world units; cell (x, y) has the index x + y·side, x along world X, y along Z.
#pragma once
#include "legacy/KRMapType.h"
#include "legacy/assets/KRPublishedTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRByteCursor;
class KRObjectFootprint;
class V2MapRscFile;

// An obstacle of a loose prop, published on the map by the loose props service.
struct KRLooseObstacle {
    float x = 0.0f, z = 0.0f;
    float radius = 0.0f;    // 0 or less: the entry is unused
    float bottom = 0.0f, top = 0.0f;
    float yieldAt = 0.0f;   // a body at least this strong pushes it; 0 or less: never
};

// A wall placed by a hunter camp, published on the map by the camp controller.
struct KRPlacedWall {
    const KRObjectFootprint* footprint = nullptr;   // null: the entry is unused
    float anchorX = 0.0f, anchorZ = 0.0f;
    float baseHeight = 0.0f;
    std::array<glm::vec4, 4> doorways{};            // segments x0, z0, x1, z1
    std::uint8_t doorwayCount = 0;
};

class V2MapFile {
public:
    // What a terrain ray cast found.
    struct RaycastResult {
        bool hit = false;
        glm::vec3 point{0.0f};               // x, ground height there, z
        glm::vec3 normal{0.0f, 1.0f, 0.0f};  // (0, 1, 0) without a hit
        float distance = 0.0f;               // along the ray; 0 without a hit
        int steps = 0;                       // height samples the walk took before it stopped
    };

    // Whether a map post-processes what it read (border repair, landings, first-game fog and
    // water levels, the light baselines the shadow bake starts from); on by default. Off, the
    // grids stay as read, for programs that only check map files (set before loading maps).
    static bool s_postProcess;

    // Reads the map at path in the layout of type and post-processes it with the resource
    // file. Throws std::runtime_error "File not found: " + path when no such file exists (in
    // any letter case), and rethrows read failures (a short or unreadable file) after logging.
    V2MapFile(KRMapType type, const std::string& path, std::weak_ptr<V2MapRscFile> resources,
              bool wideObjectIndex);
    // Reads the map from the bytes of a .MAP file (name: named in messages) and post-processes it
    // as above; a short file throws std::ios_base::failure after logging.
    V2MapFile(KRMapType type, std::span<const std::uint8_t> bytes, const std::string& name,
              std::weak_ptr<V2MapRscFile> resources, bool wideObjectIndex);
    ~V2MapFile();
    V2MapFile(const V2MapFile&) = delete;
    V2MapFile& operator=(const V2MapFile&) = delete;

    // Bytes of a second-game file with a narrow (1 byte) or wide (2 bytes) object grid, and
    // of a first-game file, for a map type.
    static std::size_t narrowFileSize(KRMapType type);
    static std::size_t wideFileSize(KRMapType type);
    static std::size_t v1FileSize();
    static int sideForType(KRMapType type);   // tiles a side; 0 for an unknown type

    int getWidth() const { return side; }
    int getHeight() const { return side; }
    float getTileLength() const { return 16.0f; }
    float getHeightmapScale() const;
    bool isV1() const { return mapType == KRMapType::V1; }

    // ---- heights and ground ----
    float getHeightAt(int index) const;          // ground height; −1 (logged) outside the grid
    float getTerrainHeightAt(int index) const;   // terrain height; −1 (logged) outside the grid
    std::uint8_t getRawHeightAt(int index) const;
    void setRawHeightAt(int index, std::uint8_t value);
    float getInterpolatedGroundHeight(float x, float z) const;
    float getInterpolatedTerrainHeight(float x, float z) const;
    float getHeightAtWorldPosition(const glm::vec3& position) const;
    float getPlaceGroundHeight(int x, int y) const;
    void setGroundLevelAt(int x, int y, float level, float angle);
    float getGroundAngleAt(int x, int y) const;
    float getLowestHeight(int x, int y, bool waterOnly) const;
    glm::vec3 getObjectAnchor(int x, int y) const;
    float getObjectHeightForFootprint(int x, int y, float radius) const;
    float getObjectHeightAt(int index) const;
    void setObjectBaseY(int x, int y, float value);
    bool getObjectBaseY(int x, int y, float& value) const;
    void clearObjectBaseY();
    glm::vec3 getPositionAtCenterTile(const glm::vec2& tile) const;

    // ---- normals, slopes, pitch and roll ----
    glm::vec3 getExactFaceNormalAt(float x, float z) const;
    float getInterpolatedSlopeAngle(float x, float z) const;          // degrees
    float getSlopeAngleAtWorldPosition(const glm::vec3& position) const;
    glm::vec3 getTerrainNormalAtWorldPosition(float x, float z, float step) const;
    glm::vec2 getTerrainPitchRoll(float x, float z, const glm::vec3& forward, float length, float width) const;
    static float getAngleBetweenPoints(const glm::vec3& a, const glm::vec3& b);   // radians

    // ---- ray casts (at most 500 height samples plus 10) ----
    RaycastResult raycastTerrain(const glm::vec3& from, const glm::vec3& to, float maxDistance) const;
    RaycastResult raycastTerrainOnly(const glm::vec3& from, const glm::vec3& to, float maxDistance) const;

    // ---- tiles and positions ----
    static glm::ivec2 getWorldTilePosition(const glm::vec3& position);
    static glm::vec2 getXYAtWorldPosition(float x, float z);
    static glm::vec2 getObjectTileAt(float x, float z);
    int XY(const glm::vec2& tile) const;

    // ---- water ----
    bool hasWaterAt(int x, int y) const;
    bool hasWaterAt(int index) const;
    bool hasOriginalWaterAt(int index) const;
    bool hasOriginalWaterAt(int x, int y) const;
    bool hasDynamicWaterAt(int index) const;
    bool hasDynamicWaterAt(int x, int y) const;
    std::uint8_t getWaterAt(int index) const;
    void setWaterAt(int x, int y);
    void setWaterAt(int x, int y, int ignored);
    void setWaterIndexAt(int x, int y, int index);   // throws on a first-game map
    float getWaterHeightAt(int x, int y) const;
    std::uint8_t getV1WaterLevelAt(int index) const;
    float getWaterDepth(int x, int y, const V2MapRscFile* resources) const;
    int getWaterTextureIDAt(int index, int defaultId) const;
    bool shouldFillWater(int fromIndex, int toIndex, const V2MapRscFile* resources) const;

    // ---- flags, textures, objects, brightness ----
    std::uint16_t getFlagsAt(int index) const;
    std::uint16_t getFlagsAt(int x, int y) const;
    bool isNoWayAt(int index) const;
    bool isNoWayAt(int x, int y) const;
    void setNoWayAt(int x, int y, bool enabled);
    bool isQuadRotatedAt(int index) const;
    int getTextureDirectionAt(int index) const;
    void setTextureDirectionAt(int index, int direction);
    int getTextureIDAt(int index) const;
    int getSecondaryTextureIDAt(int index) const;
    void setTextureIDAt(int index, int id);
    void setSecondaryTextureIDAt(int index, int id);
    std::uint16_t getObjectAt(int index) const;
    void setObjectAt(int x, int y, std::uint16_t objectIndex);
    void clearObjectAt(int x, int y);
    void clearGround(const std::vector<glm::ivec2>& cells);
    int getBrightnessAt(int index) const;   // 0 … 255
    int getBrightnessAt(int x, int y) const;
    std::uint16_t getWalkableFlagsAt(const glm::vec2& tile) const;
    void setWalkableFlagsAt(const glm::vec2& tile, std::uint16_t flags);

    // ---- sound areas and fog ----
    std::uint8_t getAmbientAudioIDAt(int x, int y) const;
    std::map<std::uint8_t, float> getAmbientAudioBlendWeights(int x, int y, int radius) const;
    int getFogIndexAt(int x, int y) const;   // zone, −1 for none (tile coordinates)
    void setFogZoneBounds(int zone, float floor, float ceiling);
    bool getDangerFogCeiling(const V2MapRscFile* resources, float x, float z, float& ceiling) const;
    bool hasDangerTileAt(const V2MapRscFile* resources, const glm::ivec2& tile) const;
    bool hasDangerTileAt(const std::shared_ptr<V2MapRscFile>& resources, const glm::ivec2& tile) const;
    bool isPositionInDangerFog(const V2MapRscFile* resources, const glm::vec3& position) const;
    float dangerFogStrength(const V2MapRscFile* resources, const glm::vec3& position) const;

    // ---- landings and classic lighting ----
    void rebuildLandings();
    glm::vec3 getRandomLanding() const;
    glm::vec3 getLandingEye(int index) const;
    void applyClassicObjectShadows(const V2MapRscFile& resources);
    void clearClassicObjectShadows();
    std::vector<std::uint8_t> getClassicLightmap(int timeOfDay) const;          // 0 day, 1 dusk, 2 night
    std::vector<std::uint8_t> getClassicShadowModulator(int timeOfDay) const;   // 255 = no shadow

    // ---- the grids (row-major, cell index x + y·side) ----
    KRMapType mapType = KRMapType::V2;
    int side = 0, halfSide = 0;
    int cellCount = 0, halfCellCount = 0;
    std::vector<std::uint8_t> heightMap;
    std::vector<std::uint16_t> textureMap, secondaryTextureMap;        // second-game layout
    std::vector<std::uint8_t> v1TextureMap, v1SecondaryTextureMap;     // first-game layout
    std::vector<std::uint16_t> objectMap;                              // 0xFFFF none, 0xFFFE landing
    std::vector<std::uint16_t> flagMap;                                // second-game flags
    std::vector<std::uint8_t> v1FlagMap;                               // first-game flags
    std::vector<std::uint8_t> lightMapDusk, lightMapDay, lightMapNight;
    std::vector<std::uint8_t> baselineLightDusk, baselineLightDay, baselineLightNight;
    bool classicShadowsBaked = false;
    std::vector<std::uint8_t> waterMap;          // water body (second game) or level byte (first game)
    std::vector<std::uint8_t> v1WaterLevelMap;   // first game: surface level per cell, 0 none
    std::vector<std::uint8_t> objectHeightMap;
    std::vector<std::uint8_t> fogMap;            // half resolution: 0 none, else zone + 1
    std::vector<std::uint8_t> ambientMap;        // half resolution: ambient sound area id
    std::vector<glm::vec2> landings;             // (column, row) of each landing cell
    std::vector<float> placeGroundLevels, groundAngles;   // second-game layouts only
    std::vector<std::uint16_t> walkableFlags;             // second-game layouts only
    std::unordered_map<int, float> objectBaseY;
    std::vector<float> fogCeilings, fogFloors;
    std::vector<std::uint8_t> clearedGroundMask;
    std::vector<std::array<int, 4>> clearedGroundRects;   // minX, minY, maxX, maxY
    float borderWaterLevel = 0.0f;   // water surface outside the map, 0 = none
    int borderWaterMargin = 256;     // tiles beyond the edge that border water reaches
    std::function<float(const glm::vec3&)> dangerFogStrengthProvider;
    // The random source of getRandomLanding (std::rand unless replaced).
    std::function<int()> landingRandom;
    // Run-time obstacles that walking bodies collide with, published by their owners on the main
    // thread and read by any thread.
    KRPublishedTable<KRLooseObstacle, 64> looseObstacles;
    KRPublishedTable<KRPlacedWall, 128> placedWalls;

private:
    void requireKnownType(const std::string& name) const;
    void allocateArrays();
    void loadBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                   const std::weak_ptr<V2MapRscFile>& resources, bool wideObjectIndex);
    void load(std::span<const std::uint8_t> bytes, const std::string& name, bool wideObjectIndex);
    void load_v1(std::span<const std::uint8_t> bytes, const std::string& name);
    void readV2Grids(KRByteCursor& cursor, bool wideObjects);
    void readV1Grids(KRByteCursor& cursor);
    void postProcess(const std::weak_ptr<V2MapRscFile>& resources);
    void floodV1Fog(const V2MapRscFile& resources);
    void giveV1ShallowBeds();
    void levelV1WaterBodies();
    void collectLandings();
    void bakeObjectShadows(const V2MapRscFile& resources, std::vector<std::uint8_t>& light, int direction, int divisor,
                           bool inverted);

    // The cell under a world point for interpolation, its clamped neighbours and the point's
    // fractions within it (not clamped: they leave [0, 1) outside the map).
    struct TileCorners {
        int cx, cz, nx, nz;
        float a, b;
        bool rotated;
    };
    TileCorners tileCornersAt(float x, float z) const;
    int clampIndex(int index) const;
    int clampedCell(int x, int y) const;
    int halfIndexAtTile(int x, int y) const;
    bool insideMap(int x, int y) const { return x >= 0 && y >= 0 && x < side && y < side; }
    bool holdsBorderWater(int x, int y) const;
    bool v1HoldsWater(int index) const;
    float interpolate(float x, float z, float (V2MapFile::*height)(int) const) const;
    RaycastResult raycast(const glm::vec3& from, const glm::vec3& to, float maxDistance,
                          float (V2MapFile::*height)(float, float) const) const;
    int dangerZoneAt(const V2MapRscFile* resources, int tileX, int tileY) const;
    float dangerCeilingOf(const V2MapRscFile& resources, int zone) const;
    glm::vec3 landingPosition(int column, int row) const;
};
