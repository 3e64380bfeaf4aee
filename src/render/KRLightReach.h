// How far a light reaches along a ray over a legacy map before the ground or a tree trunk stops
// it; the world lighting phase cuts each spot light's range to it.
#pragma once
#include <glm/vec3.hpp>

class V2MapFile;
class V2MapRscFile;

class KRLightReach {
public:
    // Samples every 4 units from 6 units out; returns maxDistance when nothing stops the light.
    // A trunk lying between two samples is missed.
    static float along(const V2MapFile& map, const V2MapRscFile& resources, const glm::vec3& origin,
                       const glm::vec3& direction, float maxDistance);

private:
    static bool insideTrunk(const V2MapFile& map, const V2MapRscFile& resources, const glm::vec3& point);
};
