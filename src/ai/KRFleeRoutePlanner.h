// Chooses the way a frightened land creature runs: runs of half-tile steps along a fan of
// headings around the wanted direction, each stopped by blocked ground, a climb or drop too steep
// to take, or steep ground on a gentle descent; the longest run close to the wanted direction
// (and to the previous flight) wins.
#pragma once
#include <functional>

#include <glm/vec3.hpp>

class KRFleeRoutePlanner {
public:
    struct Params {
        float tileLength = 16.0f;
        float lookAhead = 192.0f;          // longest run measured, world units
        float maxRiseSlopeDeg = 40.0f;
        float maxDropSlopeDeg = 65.0f;
        float gentleDescentDeg = 15.0f;    // below this descent the steepness test applies
        int rayCount = 16;
        float minimumRunTiles = 2.0f;
        float alignmentWeight = 0.5f;
        float persistenceWeight = 0.15f;
    };

    struct Ground {
        std::function<float(float, float)> height;
        std::function<bool(float, float)> blocked;
        std::function<bool(float, float)> steep;
    };

    struct Result {
        glm::vec3 direction{0.0f};
        float run = 0.0f;
        bool found = false;   // a heading passed
        bool first = false;   // the best heading is the wanted direction itself
    };

    // The free run from start along the unit horizontal direction, at most the look-ahead.
    static float runDistanceAlong(const Ground& ground, const Params& params, const glm::vec3& start,
                                  const glm::vec3& direction);
    // The best heading; the wanted direction with run 0 when none passes. A previous direction
    // counts when its squared length exceeds 0.25.
    static Result choose(const Ground& ground, const Params& params, const glm::vec3& start, const glm::vec3& wanted,
                         const glm::vec3& previous);
};
