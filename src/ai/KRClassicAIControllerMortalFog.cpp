// Mortal fog: a creature in the map's danger fog loses health, remembers the place as painful and
// runs out of it; once weak it staggers, its heading thrown about by its own small generator.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr float kEscapeSteps = 1.5f;   // how many step distances the escape goal lies ahead
constexpr float kUnitScale = 1.0f / 16777216.0f;

std::uint32_t xorshift(std::uint32_t state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float unitOf(std::uint32_t state)
{
    return static_cast<float>(state & 0xFFFFFFu) * kUnitScale;
}

} // namespace

bool KRClassicAIController::applyMortalFogPanic(double now, double dt)
{
    inFog = false;
    if (!map || !resources) return false;
    const float strength = map->dangerFogStrength(resources.get(), position);
    if (!(strength > 0.0f)) return false;
    inFog = true;
    recordPain(position, now);
    health -= strength * std::max(config.fogDamagePerSecond, 0.0f) * static_cast<float>(std::max(dt, 0.0));
    if (health <= 0.0f) {
        health = 0.0f;
        std::cout << "AI '" << config.name << "' succumbed to mortal fog at (" << position.x << ", " << position.z
                  << ")\n";
        killByEnvironment();
        return true;
    }
    const glm::vec3 away = chooseFogEscapeDirection(now);
    feeding = false;
    const float reach = kEscapeSteps * config.targetPlaceRadius;
    routeGoal = {position.x + away.x * reach, 0.0f, position.z + away.z * reach};
    routeGoal.y = GetLandH(routeGoal.x, routeGoal.z);
    targetPlace = routeGoal;
    routingViaWaypoint = false;
    tgalpha = KRHeading::wrap(std::atan2(away.x, away.z));
    state = AIState::ACTIVE;
    afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(config.afraidDuration * 1000.0f));
    phase = AIPhase::RUN;
    return true;
}

void KRClassicAIController::applyPoisonImpairment(double now)
{
    if (!inFog || dead || !(config.maxHealth > 0.0f)) return;
    const float ratio = health / config.maxHealth;
    const float critical = config.fogCriticalHealthRatio;
    if (!(ratio < critical) || now < nextStaggerTime) return;
    const std::uint32_t seed = (static_cast<std::uint32_t>(uniqueId) * 2654435761u) | 1u;
    if (staggerRandomState == 0) staggerRandomState = seed;
    std::uint32_t first = xorshift(staggerRandomState);
    nextStaggerTime = now + 0.6 + 1.2 * unitOf(first);
    const float severity = std::clamp(1.0f - ratio / std::max(critical, 0.01f), 0.0f, 1.0f);
    const float amplitude = (35.0f + 100.0f * severity) * KRHeading::kDegree;
    if (first == 0) first = seed;
    staggerRandomState = xorshift(first);
    tgalpha = KRHeading::wrap(tgalpha + amplitude * (2.0f * unitOf(staggerRandomState) - 1.0f));
    lookDirection = {std::sin(tgalpha), std::cos(tgalpha)};
    const float ahead = 3.0f * config.targetReachDist;
    targetPlace = {position.x + lookDirection.x * ahead, 0.0f, position.z + lookDirection.y * ahead};
    targetPlace.y = GetLandH(targetPlace.x, targetPlace.z);
    routeGoal = targetPlace;
    routingViaWaypoint = false;
}
