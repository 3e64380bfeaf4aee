// The "Fog Debug" window: the ground fog zone under the hunter, its table values, how the hunter,
// the terrain and the zone's ceiling compare (also in the legacy quarter-unit heights), the depths
// the fog shader starts from, and every zone's ceiling.
#pragma once
#include "world/KRTerrainFog.h"

#include <glm/vec3.hpp>

class V2MapFile;

class KRFogDebugWindow {
public:
    // How deep the hunter and the ground below stand in a zone.
    struct Depths {
        float camera = 0.0f;    // ceiling above the hunter, at least 0
        float terrain = 0.0f;   // ceiling above the ground, at least 0
        float normalizedSum = 0.0f;
        float distanceFactor = 0.0f;   // at distance 0
        float fogValue = 0.0f;         // at distance 0
        bool aboveFog() const { return camera == 0.0f && terrain == 0.0f; }
    };

    static Depths depths(const KRTerrainFog::Zone& zone, float playerY, float terrainHeight);
    // Opens the window at first use by the right edge of a screen that wide.
    static void render(const KRTerrainFog& fog, const V2MapFile& map, const glm::vec3& player, int screenWidth);

private:
    static void renderZone(const KRTerrainFog::Zone& zone, int index, const glm::vec3& player, float terrainHeight);
    static void renderDepths(const KRTerrainFog::Zone& zone, const glm::vec3& player, float terrainHeight);
    static void renderZoneList(const KRTerrainFog& fog);
};
