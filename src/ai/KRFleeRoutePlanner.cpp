#include "ai/KRFleeRoutePlanner.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

namespace {

float tanDegrees(float degrees)
{
    return std::tan(degrees * KRHeading::kDegree);
}

} // namespace

float KRFleeRoutePlanner::runDistanceAlong(const Ground& ground, const Params& params, const glm::vec3& start,
                                           const glm::vec3& direction)
{
    const float step = params.tileLength / 2.0f;
    if (!(step > 0.0f) || !(params.lookAhead > 0.0f)) return 0.0f;
    const float rise = tanDegrees(params.maxRiseSlopeDeg);
    const float drop = tanDegrees(params.maxDropSlopeDeg);
    const float gentle = tanDegrees(params.gentleDescentDeg);
    float previousHeight = ground.height(start.x, start.z);
    float travelled = 0.0f;
    while (travelled < params.lookAhead) {
        const float next = std::min(travelled + step, params.lookAhead);
        const float length = (next - travelled);
        const float x = start.x + direction.x * next;
        const float z = start.z + direction.z * next;
        if (ground.blocked(x, z)) break;
        const float height = ground.height(x, z);
        const float change = height - previousHeight;
        if (change > length * rise || -change > length * drop) break;
        if (change < 0.0f && -change < length * gentle && ground.steep(x, z)) break;
        previousHeight = height;
        travelled = next;
    }
    return travelled;
}

KRFleeRoutePlanner::Result KRFleeRoutePlanner::choose(const Ground& ground, const Params& params,
                                                      const glm::vec3& start, const glm::vec3& wanted,
                                                      const glm::vec3& previous)
{
    const int count = std::max(params.rayCount, 1);
    const float bearing = std::atan2(wanted.x, wanted.z);
    const bool hasPrevious = previous.x * previous.x + previous.z * previous.z > 0.25f;
    Result best{wanted, 0.0f, false, false};
    float bestScore = 0.0f;
    for (int n = 0; n < count; ++n) {
        const int k = (n + 1) / 2 * (n % 2 == 1 ? 1 : -1);
        const float heading = bearing + static_cast<float>(k) * KRHeading::kTwoPi / static_cast<float>(count);
        const glm::vec3 direction{std::sin(heading), 0.0f, std::cos(heading)};
        const float run = runDistanceAlong(ground, params, start, direction);
        if (run < params.minimumRunTiles * params.tileLength) continue;
        const float share = run / params.lookAhead;
        float score = share * (1.0f + params.alignmentWeight * std::cos(heading - bearing));
        if (hasPrevious) {
            score += share * params.persistenceWeight * (direction.x * previous.x + direction.z * previous.z) /
                     std::hypot(previous.x, previous.z);
        }
        if (best.found && !(score > bestScore)) continue;
        best = {direction, run, true, n == 0};
        bestScore = score;
    }
    return best;
}
