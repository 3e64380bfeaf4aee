// The ten programs of the terrain and its water, built from one shader folder with the variant
// defines the device and the map call for. A program whose sources are missing or fail to build is
// reported and left null; the terrain draws without it.
#pragma once
#include "rhi/ShaderProgram.h"

#include <memory>
#include <string>

struct KRTerrainRaySwitches {
    bool hugeMap = false;               // Mega and Mega2x maps: the low-quality terrain
    bool rayQueryShadows = false;       // ray-traced shadows asked for and supported
    bool rayQueryReflections = false;   // ray-traced reflections asked for and supported
    bool rayVisibilityTerrain = false;  // the terrain traces sun visibility in a pass of its own
    bool rayVisibility = false;         // so do the other programs

    // Ray switches from what was asked and what the device can do.
    static KRTerrainRaySwitches from(bool shadowsAsked, bool reflectionsAsked, bool rayQueries,
                                     bool rayQueriesMultisampled, bool hugeMap);
};

struct KRTerrainProgramDefines {
    std::string terrain;
    std::string waterSurface;
    bool buildWaterRays = false;   // the water rays program ("USE_RAY_QUERY" and "WATER_RAYS_PASS")

    static KRTerrainProgramDefines of(const KRTerrainRaySwitches& switches);
};

class KRRhiDevice;

class KRTerrainPrograms {
public:
    // Builds every program from folder/<source> in a fixed order, replacing the ones held.
    void build(KRRhiDevice& device, const std::string& shaderFolder, const KRTerrainRaySwitches& switches);

    std::unique_ptr<ShaderProgram> terrain, terrainMap, terrainShadowDepth, waterSurface, waterRays, waterEdge,
        oceanWater, oceanFloor, waterEditor, waterMap;
};
