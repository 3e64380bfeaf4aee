// Ground and sliding: where a creature may stand, how steep the ground around it is and which way
// is downhill, how steep ground and deep water push it, the hunters a heavy sliding body knocks
// over, and the water tests of swimmers.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureStageTimer.h"
#include "ai/KRHeading.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRClock.h"
#include "world/KRStructureFootprint.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

namespace {

constexpr float kDefaultSlopeRadius = 8.0f;
constexpr float kSlideImpactSpeed = 1.5f;
constexpr float kHeavyWeight = 3.0f;

float length2(const glm::vec2& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

} // namespace

KRClassicAIController::Ground KRClassicAIController::resolveGround(float x, float z) const
{
    if (s_structure) {
        if (const auto floor = s_structure->floorAt({x, z})) return {Ground::Terrain, *floor};
    }
    if (!map) return {Ground::Terrain, 0.0f};
    return {Ground::Terrain, map->getHeightAtWorldPosition({x, 0.0f, z})};
}

float KRClassicAIController::GetLandUpH(float x, float z) const
{
    const float surface = waterSurfaceAt(x, z);
    return surface > -FLT_MAX ? surface : resolveGround(x, z).height;
}

float KRClassicAIController::computeMultiPointSlope(float x, float z)
{
    const KRCreatureStageTimer timed(s_profile, KRCreatureStageCounters::TerrainSlope);
    if (!map) return 0.0f;
    const int column = static_cast<int>(x / map->getTileLength());
    const int row = static_cast<int>(z / map->getTileLength());
    if (column == slopeCacheTileX && row == slopeCacheTileZ) return slopeCacheValue;
    const float radius = config.collisionRadius > 0.0f ? config.collisionRadius : kDefaultSlopeRadius;
    float steepest = map->getInterpolatedSlopeAngle(x, z);
    const auto sample = [&](float r, float angle) {
        steepest = std::max(steepest, map->getInterpolatedSlopeAngle(x + r * std::cos(angle), z + r * std::sin(angle)));
    };
    if (nearestPlayerTiles <= 40.0f) {
        for (int k = 0; k < 8; ++k) sample(radius, static_cast<float>(k) * KRHeading::kPi / 4);
        for (int k = 0; k < 8; ++k) sample(radius / 2, KRHeading::kPi / 8 + static_cast<float>(k) * KRHeading::kPi / 4);
    } else {
        for (int k = 0; k < 4; ++k) sample(radius, static_cast<float>(k) * KRHeading::kPi / 2);
    }
    slopeCacheTileX = column;
    slopeCacheTileZ = row;
    slopeCacheValue = steepest;
    return steepest;
}

glm::vec3 KRClassicAIController::computeMultiPointSlidingDirection(float x, float z) const
{
    if (!map) return glm::vec3(0.0f);
    const float radius = config.collisionRadius > 0.0f ? config.collisionRadius : kDefaultSlopeRadius;
    glm::vec2 steepestPoint{x, z};
    float steepest = map->getInterpolatedSlopeAngle(x, z);
    const auto sample = [&](float r, float angle) {
        const glm::vec2 point{x + r * std::cos(angle), z + r * std::sin(angle)};
        const float slope = map->getInterpolatedSlopeAngle(point.x, point.y);
        if (slope > steepest) {
            steepest = slope;
            steepestPoint = point;
        }
    };
    for (int k = 0; k < 8; ++k) sample(radius, static_cast<float>(k) * KRHeading::kPi / 4);
    for (int k = 0; k < 8; ++k) sample(radius / 2, KRHeading::kPi / 8 + static_cast<float>(k) * KRHeading::kPi / 4);
    return computeSlidingDirection(steepestPoint.x / map->getTileLength(), steepestPoint.y / map->getTileLength());
}

glm::vec3 KRClassicAIController::computeSlidingDirection(float tileX, float tileZ) const
{
    if (!map) return glm::vec3(0.0f);
    const int column = static_cast<int>(std::floor(tileX));
    const int row = static_cast<int>(std::floor(tileZ));
    const int width = map->getWidth();
    const int index = column + row * width;
    const float h00 = map->getHeightAt(index);
    const float h10 = map->getHeightAt(index + 1);
    const float h01 = map->getHeightAt(index + width);
    const float h11 = map->getHeightAt(index + width + 1);
    const float tile = map->getTileLength();
    const glm::vec2 gradient{-((h10 - h00) + (h11 - h01)) / (2.0f * tile), -((h01 - h00) + (h11 - h10)) / (2.0f * tile)};
    const float length = length2(gradient);
    if (length <= 0.001f) return glm::vec3(0.0f);
    return {gradient.x / length, 0.0f, gradient.y / length};
}

void KRClassicAIController::applyTerrainSliding(double dt)
{
    if (!config.terrainSlideEnabled && !config.slopeDeflectionEnabled && !config.hazardDeflectionEnabled) return;
    const bool still = inDeepWater || onSurface || inTheAirOrFlying();
    if (still) {
        slideVelocity = glm::vec3(0.0f);
        return;
    }
    const glm::vec3 downhill = computeMultiPointSlidingDirection(position.x, position.z);
    const glm::vec2 push = slopeDeflectionPush(downhill) + terrainSlidePush(downhill) + waterHazardPush();
    const auto seconds = static_cast<float>(dt);
    glm::vec2 velocity{slideVelocity.x, slideVelocity.z};
    if (length2(push) > 0.01f) {
        velocity += (push - velocity) * 0.3f;
    } else {
        velocity *= std::max(1.0f - config.slideTuning[0] * seconds, 0.0f);
        if (length2(velocity) < 1.0f) velocity = glm::vec2(0.0f);
    }
    slideVelocity.x = velocity.x;
    slideVelocity.z = velocity.y;
    if (length2(velocity) <= 0.5f) return;
    const glm::vec3 next{position.x + velocity.x * seconds, position.y, position.z + velocity.y * seconds};
    if (dead && body.radius > 0.0f) {
        if (checkObjectCollisionDetailed(next, body.radius, std::numeric_limits<float>::quiet_NaN()).blocked) {
            slideVelocity = glm::vec3(0.0f);
            return;
        }
    }
    position.x = next.x;
    position.z = next.z;
}

bool KRClassicAIController::inTheAirOrFlying() const
{
    return phase == AIPhase::JUMP || phase == AIPhase::FLY_UP || phase == AIPhase::FLY_DOWN || phase == AIPhase::FALL ||
           behaviorType == BehaviorType::FLYING_AMBIENT;
}

glm::vec2 KRClassicAIController::slopeDeflectionPush(const glm::vec3& downhill)
{
    const float slope = groundSlopeDeg;
    const double now = krClockSeconds();
    const glm::vec2 down{downhill.x, downhill.z};
    const bool applies = config.slopeDeflectionEnabled && slope >= config.slopeDeflectionMinAngle &&
                         speed >= config.slopeDeflectionTuning[1] && length2(down) > 0.01f;
    const float along = lookDirection.x * down.x + lookDirection.y * down.y;
    if (!applies || along >= -0.2f) {
        if (deflectionBias != 0 && now - deflectionBiasTime > 2.0) deflectionBias = 0;
        return glm::vec2(0.0f);
    }
    glm::vec2 side{down.y, -down.x};
    const float sideLength = length2(side);
    if (sideLength <= 0.01f || !map) return glm::vec2(0.0f);
    side /= sideLength;
    if (deflectionBias == 0 || now - deflectionBiasTime > 3.0) {
        const float left = map->getInterpolatedSlopeAngle(position.x + 8.0f * side.x, position.z + 8.0f * side.y);
        const float right = map->getInterpolatedSlopeAngle(position.x - 8.0f * side.x, position.z - 8.0f * side.y);
        deflectionBias = left < right ? -1 : 1;
        deflectionBiasTime = now;
        reportToDebugWindow(std::string("Deflection bias set: ") + (deflectionBias < 0 ? "LEFT" : "RIGHT") +
                            " (L:" + std::to_string(static_cast<int>(left)) + "° R:" +
                            std::to_string(static_cast<int>(right)) + "°)");
    }
    const float headOn = std::min((-0.2f - along) / 0.8f, 1.0f);
    const float steepness = std::clamp((slope - config.slopeDeflectionMinAngle) /
                                           (config.slideFullAngle - config.slopeDeflectionMinAngle), 0.0f, 1.0f);
    return side * (static_cast<float>(deflectionBias) * config.scale * headOn * speed *
                   config.slopeDeflectionTuning[0] * steepness * 16.0f);
}

glm::vec2 KRClassicAIController::terrainSlidePush(const glm::vec3& downhill) const
{
    if (!config.terrainSlideEnabled || groundSlopeDeg < config.slideStartAngle) return glm::vec2(0.0f);
    const float strength = std::min((groundSlopeDeg - config.slideStartAngle) /
                                        (config.slideFullAngle - config.slideStartAngle), 1.0f);
    const float base = slideBaseSpeed(strength);
    const float along = lookDirection.x * downhill.x + lookDirection.y * downhill.z;
    const float resistance = speed > 0.1f && along < 0.0f ? 0.5f * speed * (1.0f - 0.9f * strength) * std::fabs(along)
                                                          : 0.0f;
    return glm::vec2(downhill.x, downhill.z) * std::max(base - resistance, 0.0f);
}

float KRClassicAIController::slideBaseSpeed(float strength) const
{
    return config.slideSpeedMin + (config.slideSpeedMax - config.slideSpeedMin) * strength;
}

glm::vec2 KRClassicAIController::waterHazardPush() const
{
    if (!config.hazardDeflectionEnabled) return glm::vec2(0.0f);
    int found = 0;
    const glm::vec3 away = computeHazardDeflectionDirection(found);
    const glm::vec2 direction{away.x, away.z};
    if (found == 0 || length2(direction) <= 0.01f) return glm::vec2(0.0f);
    const float strength = config.hazardDeflectionTuning[0];
    const float toward = lookDirection.x * direction.x + lookDirection.y * direction.y;
    const float extra = speed > 0.1f && toward < 0.0f ? -8.0f * strength * speed * toward : 0.0f;
    return direction * std::min(0.6f * std::max(speed, 0.1f), config.hazardDeflectionTuning[2] * strength + extra);
}

void KRClassicAIController::latchSlideImpacts()
{
    const float strength = config.weight >= kHeavyWeight
                               ? 0.2f + 0.6f * std::clamp((config.weight - kHeavyWeight) / 5.0f, 0.0f, 1.0f)
                               : 0.0f;
    if (strength > 0.0f && speed >= kSlideImpactSpeed && !ragdollDriven && !carried) {
        for (const HunterBody& hunter : hunterBodies) {
            if (!hunter.alive || hunter.excluded) continue;
            if (std::find(slideLatched.begin(), slideLatched.end(), hunter.id) != slideLatched.end()) continue;
            if (!bodyInsideBox(hunter.position, hunter.eyeHeight)) continue;
            slideLatched.push_back(hunter.id);
            const float feet = hunter.position.y - hunter.eyeHeight;
            slideImpacts.push_back({hunter.id, strength, hunter.position.x, feet, hunter.position.z});
            std::cout << "[AI] " << config.name << "'s body slides into hunter " << static_cast<int>(hunter.id) << " at "
                      << speed * config.scale << " tiles/s: off their feet, " << strength * 100.0f
                      << "% of a full bar\n";
        }
    } else {
        slideLatched.clear();
    }
    hunterBodies.clear();
}

bool KRClassicAIController::bodyInsideBox(const glm::vec3& eyes, float eyeHeight) const
{
    const float halfWidth = std::max(body.width, 2.0f * body.radius) / 2.0f;
    const float halfLength = std::max(body.length, 2.0f * body.radius) / 2.0f;
    const float dx = eyes.x - position.x;
    const float dz = eyes.z - position.z;
    const float across = dx * lookDirection.y - dz * lookDirection.x;
    const float along = dx * lookDirection.x + dz * lookDirection.y - body.centreOffset;
    const float feet = eyes.y - eyeHeight;
    const float top = position.y + body.topHeight;
    const float bottom = position.y + std::min(body.bottom, 0.0f) - config.heightOffset;
    return std::fabs(across) <= halfWidth && std::fabs(along) <= halfLength && eyes.y >= bottom && feet <= top;
}

bool KRClassicAIController::suitableWater(int column, int row) const
{
    if (!map || column < 0 || row < 0 || column >= map->getWidth() || row >= map->getHeight()) return false;
    if (!map->hasWaterAt(column, row)) return false;
    const float depth = map->getWaterDepth(column, row, resources.get());
    return depth >= config.waterMinDepth && (config.waterMaxDepth == FLT_MAX || depth <= config.waterMaxDepth);
}

void KRClassicAIController::enforceWaterBoundary(const glm::vec3& before)
{
    if (!(config.waterMinDepth > 0.0f) || !map) return;
    const float tile = map->getTileLength();
    if (suitableWater(static_cast<int>(position.x / tile), static_cast<int>(position.z / tile))) return;
    if (!suitableWater(static_cast<int>(before.x / tile), static_cast<int>(before.z / tile))) return;
    position.x = before.x;
    position.z = before.z;
}

bool KRClassicAIController::isInWater(const glm::vec3& point, float margin) const
{
    if (!map) return false;
    const glm::ivec2 tile = V2MapFile::getWorldTilePosition(point);
    if (tile.x < 0 || tile.y < 0 || tile.x >= map->getWidth() || tile.y >= map->getHeight()) return false;
    if (!map->hasWaterAt(tile.x, tile.y)) return false;
    return point.y - margin < GetLandUpH(point.x, point.z);
}

bool KRClassicAIController::swimmerCanRoamTo(const glm::vec3& point) const
{
    if (!(config.waterMinDepth > 0.0f) || !map) return true;
    const int column = static_cast<int>(point.x / map->getTileLength());
    const int row = static_cast<int>(point.z / map->getTileLength());
    return map->hasWaterAt(column, row) && map->getWaterDepth(column, row, resources.get()) >= config.waterMinDepth;
}
