// Whether a walking body's step runs into a placed world object: cylinders of plain objects,
// wall footprints of bounding ones (huts, ruins) turned by their tile, trunks that give way to
// strong bodies, and the loose-prop obstacles and camp walls published on the map. Also whether
// a position stands inside a wall. Only reads the map, the models and the published tables, so
// AI workers call it alongside the main thread.
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class V2MapFile;
class V2MapRscFile;

// The vertical extent of the moving body.
struct BodyVertical {
    float feetY = 0.0f;                                          // feet height at the current position
    float height = 0.0f;                                         // 0 or less: no vertical test
    float targetFeetY = std::numeric_limits<float>::quiet_NaN(); // NaN: the same as feetY
    float stepHeight = 0.0f;                                     // obstacles this low are stepped over
};

// How strongly the body pushes through trunks that give way.
struct ObjectYield {
    float strength = 0.0f;    // 0 or less: nothing yields
    float maxHeight = 0.0f;   // objects no taller than this yield whatever their trunk; 0 or less: none
};

struct WorldObjectHit {
    bool blocked = false;
    glm::vec3 normal{0.0f};      // push-out direction
    float depth = 0.0f;          // how far the target lies inside the obstacle
    float radius = 0.0f;         // the cylinder radius, or the footprint's reach for a wall
    bool isWall = false;
    bool hasAnchor = false;
    glm::vec2 anchor{0.0f};      // x, z of the wall's anchor
    bool crossed = false;        // the step enters a solid run of the wall
    std::int32_t objectIndex = -1;
    std::int32_t enterKind = 0;  // KRObjectFootprint::Crossing kind of the entry
    float runBottom = 0.0f, runTop = 0.0f;
    float feetBefore = 0.0f, feetAt = 0.0f;
    bool yielding = false;       // a yielding trunk overlaps the target
    float yieldRadius = 0.0f;    // the largest such trunk
    bool yieldEntering = false;  // the current position lies outside it
};

struct WallBreach {
    bool found = false;
    std::int32_t objectIndex = -1;
    glm::ivec2 tile{0};
    float wallBottom = 0.0f, wallTop = 0.0f;   // world heights of the footprint's band
    float runBottom = 0.0f, runTop = 0.0f;     // the first solid run overlapping the body; 0 when none
};

// target: where the body wants to be; current: where it is. Cylinders thinner than a quarter of
// max(radius, bodySize) are ignored.
WorldObjectHit queryWorldObjectCollision(const V2MapFile* map, const V2MapRscFile* resources, const glm::vec3& target,
                                         const glm::vec3& current, float radius, float bodySize,
                                         const glm::vec3& fallbackNormal, const BodyVertical& body,
                                         const ObjectYield& yield);

// Lists the swaying models with a collision radius that are placed on the map, for the log.
void logYieldableTrunks(const V2MapRscFile* resources);

// The first wall footprint cell holding the position; height 0 ignores all heights.
WallBreach findWallBreach(const V2MapFile* map, const V2MapRscFile* resources, const glm::vec3& position, float height);
