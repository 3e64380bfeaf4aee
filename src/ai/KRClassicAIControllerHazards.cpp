// Hazards: mortal fog, deep water and cliffs around a tile, the places a creature was hurt (six,
// for 35 s), the cost a calm creature puts on painful or foggy places, the way out of fog and the
// push away from deep water.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPainSeconds = 35.0;
constexpr double kPainRecordGap = 0.75;
constexpr float kPainReach = 40.0f;   // 2.5 tiles
constexpr float kSteepAngle = 65.0f;

} // namespace

template <typename Test>
bool KRClassicAIController::anyTileAround(int tileX, int tileZ, int radius, Test&& test) const
{
    if (!map || radius < 0) return false;
    for (int j = -radius; j <= radius; ++j) {
        for (int i = -radius; i <= radius; ++i) {
            const int x = tileX + i;
            const int z = tileZ + j;
            if (x < 0 || z < 0 || x >= map->getWidth() || z >= map->getHeight()) continue;
            if (test(x, z)) return true;
        }
    }
    return false;
}

bool KRClassicAIController::isNearMappedDangerFog(int tileX, int tileZ, int radius) const
{
    if (!resources) return false;
    return anyTileAround(tileX, tileZ, radius, [&](int x, int z) { return map->hasDangerTileAt(resources.get(), glm::ivec2(x, z)); });
}

float KRClassicAIController::wadeThreshold() const
{
    return body.known ? body.waterline * 0.5f : 8.75f * config.scale;
}

bool KRClassicAIController::isNearWaterEdge(int tileX, int tileZ, int radius) const
{
    const float threshold = wadeThreshold();
    return anyTileAround(tileX, tileZ, radius, [&](int x, int z) {
        return map->hasWaterAt(x, z) && map->getWaterDepth(x, z, resources.get()) > threshold;
    });
}

bool KRClassicAIController::isNearSteepSlope(int tileX, int tileZ, int radius) const
{
    return anyTileAround(tileX, tileZ, radius, [&](int x, int z) { return map->getGroundAngleAt(x, z) > kSteepAngle; });
}

void KRClassicAIController::updateHazardCache(int tileX, int tileZ)
{
    if (hazardCacheValid && hazardCacheTileX == tileX && hazardCacheTileZ == tileZ) return;
    hazardCacheTileX = tileX;
    hazardCacheTileZ = tileZ;
    steepNearby = isNearSteepSlope(tileX, tileZ, 1);
    hazardCacheValid = true;
}

int KRClassicAIController::fogAvoidanceBuffer() const
{
    const std::uint64_t spread = uniqueId * 2654435761ull;
    return static_cast<int>(static_cast<std::uint32_t>(spread >> 16) % 3u);
}

void KRClassicAIController::recordPain(const glm::vec3& place, double now)
{
    if (now - lastPainRecordTime < kPainRecordGap) return;
    for (const PainEntry& entry : painMemory) {
        const float dx = entry.position.x - place.x;
        const float dz = entry.position.z - place.z;
        if (now - entry.time <= kPainSeconds && dx * dx + dz * dz < 16.0f * 16.0f) return;
    }
    painMemory[static_cast<std::size_t>(painMemoryNext)] = {place, now};
    painMemoryNext = (painMemoryNext + 1) % static_cast<std::int32_t>(painMemory.size());
    lastPainRecordTime = now;
}

float KRClassicAIController::rememberedPainCost(const glm::vec3& place, double now) const
{
    float cost = 0.0f;
    for (const PainEntry& entry : painMemory) {
        const double age = now - entry.time;
        if (age < 0.0 || age > kPainSeconds) continue;
        const float distance = std::hypot(entry.position.x - place.x, entry.position.z - place.z);
        if (distance >= kPainReach) continue;
        cost += (1.0f - distance / kPainReach) * (1.0f - static_cast<float>(age / kPainSeconds));
    }
    return cost;
}

float KRClassicAIController::routeAvoidanceCost(const glm::vec3& place, double now) const
{
    if (state != AIState::PASSIVE || afraidTimeMs > 0 || inFog) return 0.0f;
    float cost = rememberedPainCost(place, now);
    if (map) {
        const int column = static_cast<int>(place.x / map->getTileLength());
        const int row = static_cast<int>(place.z / map->getTileLength());
        if (isNearMappedDangerFog(column, row, fogAvoidanceBuffer())) cost += 1.0f;
    }
    return cost;
}

glm::vec3 KRClassicAIController::chooseFogEscapeDirection(double now) const
{
    glm::vec2 look = lookDirection;
    const float lookLength = std::hypot(look.x, look.y);
    look = lookLength < 0.001f ? glm::vec2(0.0f, 1.0f) : look / lookLength;
    float base = std::atan2(look.x, look.y);
    if (base < 0.0f) base += 2.0f * KRHeading::kPi;
    glm::vec2 toThreat{0.0f};
    bool hasThreat = false;
    if (now < proximity.rememberUntil) {
        const glm::vec2 offset{proximity.rememberedThreat.x - position.x, proximity.rememberedThreat.z - position.z};
        const float distance = std::hypot(offset.x, offset.y);
        if (distance >= 0.001f) {
            toThreat = offset / distance;
            hasThreat = true;
        }
    }
    const float tile = map ? map->getTileLength() : 16.0f;
    glm::vec3 best{look.x, 0.0f, look.y};
    float bestScore = 0.0f;
    for (int n = 0; n < 16; ++n) {
        const int k = n == 0 ? 0 : (n % 2 == 1 ? -(n + 1) / 2 : n / 2);
        const float angle = base + static_cast<float>(k) * KRHeading::kPi / 8.0f;
        const glm::vec3 direction{std::sin(angle), 0.0f, std::cos(angle)};
        float score = 0.55f * std::fabs(static_cast<float>(k) * KRHeading::kPi / 8.0f);
        for (int step = 1; step <= 6; ++step) {
            const float weight = 1.1f - 0.1f * static_cast<float>(step);
            score += weight * rememberedPainCost(position + direction * (static_cast<float>(step) * tile), now);
        }
        const float facing = direction.x * toThreat.x + direction.z * toThreat.y;
        if (hasThreat && facing > 0.0f) score += 2.2f * facing * facing;
        if (n == 0 || score < bestScore) {
            bestScore = score;
            best = direction;
        }
    }
    return best;
}

glm::vec3 KRClassicAIController::computeHazardDeflectionDirection(int& found) const
{
    found = 0;
    if (!config.avoidsWater || !map) return glm::vec3(0.0f);
    const float tile = map->getTileLength();
    const float radius = config.hazardDeflectionTuning[1] * tile;
    glm::vec2 sum{0.0f};
    float weights = 0.0f;
    const auto sample = [&](float r, float angle, float weight) {
        const glm::vec2 point{position.x + r * std::cos(angle), position.z + r * std::sin(angle)};
        const int x = static_cast<int>(point.x / tile);
        const int z = static_cast<int>(point.y / tile);
        if (point.x < 0.0f || point.y < 0.0f || x >= map->getWidth() || z >= map->getHeight()) return;
        if (!map->hasWaterAt(x, z)) return;
        if (!(GetLandUpH(point.x, point.y) - resolveGround(point.x, point.y).height > body.wadeDepth)) return;
        sum += point * weight;
        weights += weight;
    };
    for (int k = 0; k < 8; ++k) sample(radius, static_cast<float>(k) * KRHeading::kPi / 4, 1.0f);
    for (int k = 0; k < 8; ++k) sample(radius / 2, KRHeading::kPi / 8 + static_cast<float>(k) * KRHeading::kPi / 4, 2.0f);
    if (weights <= 0.0f) return glm::vec3(0.0f);
    found = 1;
    const glm::vec2 away = glm::vec2(position.x, position.z) - sum / weights;
    const float distance = std::hypot(away.x, away.y);
    if (distance < 0.01f) return {-lookDirection.x, 0.0f, -lookDirection.y};
    return {away.x / distance, 0.0f, away.y / distance};
}
