// A flyer that perches: when nothing frightens it, it picks a spot on ground or water it may
// use, glides down, flares and lands, walks or paddles about with idles and shakes, and takes off
// again when a player comes near, a sound or a hit alarms it, or an idle spooks it.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPerchSearchTries = 12;
constexpr int kWanderTries = 6;
constexpr float kLeastSearchReach = 64.0f;
constexpr float kWanderArrival = 4.0f;
constexpr float kPerchLargestRoll = KRHeading::kPi / 6.0f;

bool perchPhase(AIPhase phase)
{
    return phase == AIPhase::TAKEOFF || phase == AIPhase::LANDING || phase == AIPhase::LANDED ||
           phase == AIPhase::AFLOAT;
}

locomotion::PerchSurface surfaceOf(bool water)
{
    return water ? locomotion::PerchSurface::Water : locomotion::PerchSurface::Ground;
}

} // namespace

KRClassicAIController::PerchSpot KRClassicAIController::perchSpotAt(float x, float z) const
{
    const locomotion::PerchTuning& perch = config.perch;
    const float ground = groundHeightAt(x, z);
    const float water = waterSurfaceAt(x, z);
    PerchSpot spot;
    spot.surface = water > ground ? water : ground;
    spot.water = spot.surface - ground > perch.minWaterDepth;
    spot.usable = perch.canLandOn(surfaceOf(spot.water));
    spot.rest = spot.water ? spot.surface - perch.floatDepth / 16.0f * config.scale : ground;
    return spot;
}

std::int32_t KRClassicAIController::drawPerchFear()
{
    const locomotion::PerchTuning& perch = config.perch;
    const double u = random.uniform();
    return static_cast<std::int32_t>((perch.afraidSecondsMin + (perch.afraidSecondsMax - perch.afraidSecondsMin) * u) * 1000.0);
}

void KRClassicAIController::resetPerchIdle()
{
    perchIdle = locomotion::IdlePlayback{};
}

void KRClassicAIController::flushPerch(std::int32_t fearMs)
{
    if (!config.perch.enabled() || dead) return;
    perchFearMs = std::max(perchFearMs, fearMs);
    if (phase != AIPhase::LANDING && phase != AIPhase::LANDED && phase != AIPhase::AFLOAT) return;
    phase = AIPhase::TAKEOFF;
    perchShaking = false;
    resetPerchIdle();
    perchCycles = 0;
    glm::vec2 away{std::sin(alpha), std::cos(alpha)};
    float nearest = 3.402823466e38f;
    for (const PlayerInfo& player : players) {
        if (!player.alive || player.ignored) continue;
        const glm::vec2 offset{position.x - player.position.x, position.z - player.position.z};
        const float apart = glm::length(offset);
        if (apart >= 0.001f && apart < nearest) {
            nearest = apart;
            away = offset / apart;
        }
    }
    const float reach = std::max(config.cruisingAltitude, kLeastSearchReach);
    targetPlace = {position.x + away.x * reach, 0.0f, position.z + away.y * reach};
    targetPlace.y = groundHeightAt(targetPlace.x, targetPlace.z);
    tgalpha = KRHeading::wrap(std::atan2(away.x, away.y));
}

void KRClassicAIController::resumeFlight()
{
    if (perchApproach) startClimbOut();
}

void KRClassicAIController::startClimbOut()
{
    perchApproach = false;
    climbLimited = true;
    flyPhase = -KRHeading::kPi / 2.0f;
    smoothedGround = groundHeightAt(position.x, position.z);
}

bool KRClassicAIController::findPerchSpot()
{
    const float reach = std::max(config.cruisingAltitude, kLeastSearchReach);
    for (int k = 1; k <= kPerchSearchTries; ++k) {
        const float bearing = random.angle();
        const float distance = reach * (static_cast<float>(k) * 1.7f / kPerchSearchTries + 0.3f);
        const float x = position.x + std::sin(bearing) * distance, z = position.z + std::cos(bearing) * distance;
        if (!perchSpotAt(x, z).usable) continue;
        targetPlace = {x, groundHeightAt(x, z), z};
        return true;
    }
    return false;
}

void KRClassicAIController::pickWanderSpot()
{
    for (int attempt = 0; attempt < kWanderTries; ++attempt) {
        const float bearing = random.angle();
        const float distance = config.perch.wanderRadius * (0.3f + 0.7f * static_cast<float>(random.uniform()));
        const float x = position.x + std::sin(bearing) * distance, z = position.z + std::cos(bearing) * distance;
        if (!perchSpotAt(x, z).usable) continue;
        targetPlace = {x, groundHeightAt(x, z), z};
        return;
    }
    targetPlace = position;
}

bool KRClassicAIController::AnimateFlyerPerch(double, float dtMs)
{
    const locomotion::PerchTuning& perch = config.perch;
    if (!perch.enabled()) return false;
    perchFearMs = std::max(perchFearMs - static_cast<std::int32_t>(dtMs), 0);
    for (const PlayerInfo& player : players) {
        if (player.alive && !player.ignored && glm::length(player.position - position) <= perch.scareRadius) {
            flushPerch(drawPerchFear());
            break;
        }
    }
    const PerchSpot under = perchSpotAt(position.x, position.z);
    if (!perchPhase(phase)) {
        if (perchFearMs > 0 || (!perchSpotAt(targetPlace.x, targetPlace.z).usable && !findPerchSpot())) {
            resumeFlight();
            return false;
        }
    }
    advanceClipCycle(dtMs);
    float speedTarget = 0.0f;
    std::string clip;
    if (phase == AIPhase::LANDED || phase == AIPhase::AFLOAT) {
        bool idleStart = false;
        perchedStep(under, idleStart, speedTarget, clip);
    } else if (phase == AIPhase::TAKEOFF) {
        position.y = KRHeading::approach(position.y, under.surface + 2.0f * perch.flareHeight, dtMs / 80.0f);
        speedTarget = perch.takeoffSpeed;
        clip = perch.takeoffAnim;
        beta = KRHeading::approach(beta, 0.25f, dtMs / 800.0f);
        gamma = KRHeading::approach(gamma, 0.0f, dtMs / 800.0f);
        if (position.y >= under.surface + perch.flareHeight) {
            phase = AIPhase::FLY_UP;
            startClimbOut();
            if (perchFearMs < 1) perchFearMs = drawPerchFear();
        }
    } else if (phase == AIPhase::LANDING) {
        landingStep(under, dtMs, speedTarget, clip);
    } else {
        phase = AIPhase::FLY_DOWN;
        perchApproach = true;
        tgalpha = KRHeading::wrap(std::atan2(targetPlace.x - position.x, targetPlace.z - position.z));
        position.y = under.usable ? KRHeading::approach(position.y, under.surface, dtMs / 128.0f)
                                  : std::max(position.y, under.surface + 2.0f * perch.flareHeight);
        position.y = std::max(position.y, under.surface + perch.touchdownHeight);
        beta = KRHeading::approach(beta, -0.1f, dtMs / 400.0f);
        speedTarget = config.flyDownSpeed;
        clip = flightClip(false);
        if (under.usable && position.y <= under.surface + perch.flareHeight) phase = AIPhase::LANDING;
    }
    if (phase == AIPhase::FLY_UP) {
        setAnimation(flightClip(true), true);
        return true;
    }
    moveFlyer(speedTarget, dtMs, phase == AIPhase::LANDED || phase == AIPhase::AFLOAT);
    setAnimation(clip, true);
    return true;
}

void KRClassicAIController::perchedStep(const PerchSpot& under, bool& idleStart, float& speedTarget, std::string& clip)
{
    const locomotion::PerchTuning& perch = config.perch;
    if (under.water != perchedOnWater && under.usable) {
        perchedOnWater = under.water;
        phase = under.water ? AIPhase::AFLOAT : AIPhase::LANDED;
        perchShaking = false;
        resetPerchIdle();
    }
    const locomotion::PerchSurface surface = surfaceOf(perchedOnWater);
    const std::string& move = perch.moveClip(surface);
    const std::string& shake = perch.shakeClip(surface);
    const std::vector<locomotion::IdleGroup>& groups = perch.groupsOf(surface);
    const auto uniform = [this] { return static_cast<float>(random.uniform()); };
    if (clipCycled || currentAnimation.empty()) {
        bool counted = false;
        if (perchShaking) {
            perchShaking = false;
        } else if (perchIdle.group < 0 || perchIdle.group >= static_cast<int>(groups.size())) {
            perchIdle.group = -1;
            ++perchCycles;
            counted = true;
        } else {
            const locomotion::IdleGroup& group = groups[static_cast<std::size_t>(perchIdle.group)];
            const bool hasNext = perchIdle.clip + 1 < static_cast<int>(group.anims.size());
            if (hasNext && !group.randomEnding) {
                ++perchIdle.clip;
            } else if (uniform() < group.endChance) {
                perchIdle.previous = perchIdle.group;
                perchIdle.group = -1;
            } else {
                perchIdle.clip = hasNext ? perchIdle.clip + 1 : 0;
            }
        }
        if (!perchShaking && perchIdle.group < 0) {
            if (counted && perchCycles >= perch.shakeAfterCycles && !shake.empty()) {
                perchShaking = true;
                perchCycles = 0;
            } else if (perch.startIdle(surface, perchIdle, uniform, move.empty())) {
                perchCycles = 0;
                idleStart = true;
            }
        }
    }
    if (perchShaking) {
        clip = shake;
    } else if (perchIdle.group >= 0) {
        clip = perch.idleClip(surface, perchIdle);
    } else {
        clip = move.empty() ? currentAnimation : move;
    }
    if (idleStart && uniform() < perch.spookChance) {
        flushPerch(drawPerchFear());
        clip = perch.takeoffAnim;
        speedTarget = 0.0f;
        return;
    }
    if (perchShaking || perchIdle.group >= 0 || move.empty()) {
        speedTarget = 0.0f;
        return;
    }
    if (KRHeading::groundDistance(position, targetPlace) <= kWanderArrival) pickWanderSpot();
    tgalpha = KRHeading::wrap(std::atan2(targetPlace.x - position.x, targetPlace.z - position.z));
    speedTarget = perchedOnWater ? perch.swimSpeed : perch.walkSpeed;
}

void KRClassicAIController::landingStep(const PerchSpot& under, float dtMs, float& speedTarget, std::string& clip)
{
    const locomotion::PerchTuning& perch = config.perch;
    if (!under.usable || position.y > under.surface + 1.5f * perch.flareHeight) {
        phase = AIPhase::FLY_DOWN;
        clip = flightClip(false);
        speedTarget = config.flyDownSpeed;
        return;
    }
    position.y = KRHeading::approach(position.y, under.rest, dtMs / 64.0f);
    speedTarget = perch.landSpeed;
    clip = perch.landAnim;
    beta = KRHeading::approach(beta, 0.15f, dtMs / 600.0f);
    gamma = KRHeading::approach(gamma, 0.0f, dtMs / 600.0f);
    if (position.y > under.rest + perch.touchdownHeight) return;
    perchApproach = false;
    position.y = under.rest;
    perchedOnWater = under.water;
    phase = under.water ? AIPhase::AFLOAT : AIPhase::LANDED;
    speed = 0.0f;
    turnRate = 0.0f;
    perchCycles = 0;
    resetPerchIdle();
    const locomotion::PerchSurface surface = surfaceOf(under.water);
    perchShaking = !perch.shakeClip(surface).empty();
    if (!perchShaking) perch.startIdle(surface, perchIdle, [this] { return static_cast<float>(random.uniform()); }, true);
    if (perchShaking) {
        clip = perch.shakeClip(surface);
    } else if (perchIdle.group >= 0) {
        clip = perch.idleClip(surface, perchIdle);
    } else {
        clip = perch.moveClip(surface);
    }
    pickWanderSpot();
}

void KRClassicAIController::moveFlyer(float speedTarget, float dtMs, bool perched)
{
    float turn = 0.0f;
    steerFlyer(dtMs, turn);
    const float sharp = turn > KRHeading::kPi / 2.0f ? 2.0f - 2.0f * turn / KRHeading::kPi : 1.0f;
    speed = KRHeading::approach(speed, speedTarget * sharp * config.scale, perched ? dtMs / 512.0f : dtMs / 2024.0f);
    const glm::vec3 next = position + glm::vec3(lookDirection.x, 0.0f, lookDirection.y) * speed * dtMs * 0.03125f;
    if (!perched) {
        position.x = next.x;
        position.z = next.z;
        const bool level = phase == AIPhase::TAKEOFF || phase == AIPhase::LANDING;
        const float roll = level ? 0.0f : std::clamp(-0.25f * turnRate, -kPerchLargestRoll, kPerchLargestRoll);
        gamma = KRHeading::approach(gamma, roll, dtMs / 2048.0f);
        return;
    }
    const PerchSpot there = perchSpotAt(next.x, next.z);
    if (there.usable && (there.water || !CheckPlaceCollision(next, false, false))) {
        position.x = next.x;
        position.z = next.z;
    } else {
        speed = 0.0f;
        pickWanderSpot();
    }
    if (perchedOnWater) {
        position.y = perchSpotAt(position.x, position.z).rest;
        beta = KRHeading::approach(beta, 0.0f, dtMs / 400.0f);
        gamma = KRHeading::approach(gamma, 0.0f, dtMs / 400.0f);
    } else {
        position.y = groundHeightAt(position.x, position.z) + config.heightOffset;
        ThinkY_Beta_Gamma(dtMs / 1000.0f);
    }
}
