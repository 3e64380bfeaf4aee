#include "world/KRTerrainPrograms.h"

#include "rhi/KREmbeddedShaders.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace {

constexpr const char* rayQueryDefine = "#define USE_RAY_QUERY 1";
constexpr const char* waterRaysPassDefines = "#define USE_RAY_QUERY 1\n#define WATER_RAYS_PASS 1";
constexpr const char* rayVisibilityDefine = "#define USE_RAY_VISIBILITY 1";

std::unique_ptr<ShaderProgram> buildProgram(KRRhiDevice& device, const std::string& folder, const char* vertex,
                                            const char* fragment, const std::string& defines)
{
    const std::string vertexPath = (std::filesystem::path(folder) / vertex).string();
    const std::string fragmentPath = (std::filesystem::path(folder) / fragment).string();
    std::string source;
    if (!KR::EmbeddedShaders::tryLoadSource(vertexPath, source) ||
        !KR::EmbeddedShaders::tryLoadSource(fragmentPath, source)) {
        std::cout << "[TerrainRenderer] Program " << vertex << " / " << fragment
                  << " has no sources here; drawing without it" << std::endl;
        return nullptr;
    }
    try {
        return std::make_unique<ShaderProgram>(device, vertexPath, fragmentPath, "", defines);
    } catch (const std::exception& failure) {
        std::cout << "[TerrainRenderer] Program " << vertex << " / " << fragment << " not built: " << failure.what()
                  << std::endl;
        return nullptr;
    }
}

} // namespace

KRTerrainRaySwitches KRTerrainRaySwitches::from(bool shadowsAsked, bool reflectionsAsked, bool rayQueries,
                                                bool rayQueriesMultisampled, bool hugeMap)
{
    KRTerrainRaySwitches switches;
    switches.hugeMap = hugeMap;
    switches.rayQueryShadows = shadowsAsked && rayQueries;
    switches.rayVisibilityTerrain = switches.rayQueryShadows && !rayQueriesMultisampled;
    switches.rayVisibility = switches.rayVisibilityTerrain;
    switches.rayQueryReflections = reflectionsAsked && rayQueries;
    return switches;
}

KRTerrainProgramDefines KRTerrainProgramDefines::of(const KRTerrainRaySwitches& switches)
{
    KRTerrainProgramDefines defines;
    if (switches.hugeMap) {
        defines.terrain = "#define LOW_QUALITY 1";
    } else if (switches.rayVisibilityTerrain) {
        defines.terrain = rayVisibilityDefine;
    } else if (switches.rayQueryShadows) {
        defines.terrain = rayQueryDefine;
    }
    if (switches.rayVisibility) {
        defines.waterSurface = rayVisibilityDefine;
    } else if (switches.rayQueryShadows || switches.rayQueryReflections) {
        defines.waterSurface = rayQueryDefine;
    }
    defines.buildWaterRays = switches.rayVisibility;
    return defines;
}

void KRTerrainPrograms::build(KRRhiDevice& device, const std::string& folder, const KRTerrainRaySwitches& switches)
{
    const KRTerrainProgramDefines defines = KRTerrainProgramDefines::of(switches);
    terrain = buildProgram(device, folder, "terrain.vs", "terrain.fs", defines.terrain);
    terrainMap = buildProgram(device, folder, "terrain_map.vs", "terrain_map.fs", "");
    terrainShadowDepth = buildProgram(device, folder, "terrain_shadow_depth.vs", "terrain_shadow_depth.fs", "");
    waterSurface = buildProgram(device, folder, "water_surface_instanced.vs", "water_surface.fs", defines.waterSurface);
    if (defines.buildWaterRays) {
        waterRays = buildProgram(device, folder, "water_surface_instanced.vs", "water_surface.fs", waterRaysPassDefines);
    }
    waterEdge = buildProgram(device, folder, "water_edge.vs", "water_edge.fs", "");
    oceanWater = buildProgram(device, folder, "ocean_water.vs", "ocean_water.fs", "");
    oceanFloor = buildProgram(device, folder, "ocean_floor.vs", "ocean_floor.fs", "");
    waterEditor = buildProgram(device, folder, "water_editor_instanced.vs", "water_editor.fs", "");
    waterMap = buildProgram(device, folder, "water_map_instanced.vs", "water_map.fs", "");
}
