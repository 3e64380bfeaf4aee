// What the chase asks: whether the predator charges at this distance, whether it is closing on or
// pursuing the hunter, and where the predator wanders next while it hunts nothing.
#include "ai/KRClassicAIController.h"

#include "ai/AIBehaviorSystem.h"
#include "ai/BehaviorContext.h"
#include "ai/KRHeading.h"
#include "ai/KRPackManager.h"
#include "ai/PredatorWanderBehavior.h"
#include "ai/SteeringIntents.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

bool KRClassicAIController::withinChargeDistance(float distance, double now) const
{
    if (config.chargeDistance < 0.0f) return true;
    if (packId > 0) {
        const auto shared = KRPackManager::instance().sharedDetection(static_cast<std::uint32_t>(packId), now);
        if (shared) distance = std::min(distance, shared->distance);
    }
    return distance <= config.chargeDistance * tileLength();
}

bool KRClassicAIController::closingOnHunter() const
{
    return state == AIState::ACTIVE && config.dangerous && !afraid && !escaping && noWayCount == 0 &&
           (!inDeepWater || config.waterMinDepth > 0.0f);
}

bool KRClassicAIController::isPursuingPlayer() const
{
    const bool warned = proximity.valid && proximity.threatNearby;
    return !dead && state == AIState::ACTIVE && config.dangerous && !warned && !inFog && !zigzagApplied &&
           KRHeading::groundDistance(position, playerPosition) <= effectiveChargeThreshold();
}

bool KRClassicAIController::evaluatePredatorWander(float dt, double now)
{
    ai::PredatorWanderBehavior* wander = behaviorSystem ? behaviorSystem->predatorWander() : nullptr;
    if (!wander) return false;
    ai::AgentState agent;
    agent.position = position;
    agent.heading = alpha;
    agent.forward = getLookDirection();
    ai::MotionState motion;
    motion.speed = speed;
    ai::TerrainSnapshot terrain;
    terrain.slopeAngle = groundSlopeDeg;
    ai::TargetInfo target;
    target.threatPosition = threatPosition;
    target.threatDistance = KRHeading::groundDistance(position, threatPosition);
    ai::BehaviorFlags flags;
    ai::Awareness awareness;
    awareness.state = static_cast<int>(state);
    awareness.afraidTime = static_cast<float>(afraidTimeMs) / 1000.0f;
    awareness.currentTarget = targetPlace;
    awareness.targetPending = KRHeading::groundDistance(position, targetPlace) > config.targetReachDist;
    ai::CreatureNeeds drives;
    drives.hunger = needs.hunger;
    drives.thirst = needs.thirst;
    drives.energy = needs.energy;
    drives.hungerThreshold = needs.preyDriveThreshold;
    drives.thirstThreshold = needs.waterDriveThreshold;
    ai::CreatureMemory memory;
    memory.valid = proximity.valid;
    memory.preyKnown = proximity.hasPrey;
    memory.preyPosition = proximity.nearestPreyPosition;
    memory.dangerKnown = proximity.threatNearby;
    memory.dangerPosition = proximity.threatPosition;
    memory.threatCount = proximity.predatorCount;
    memory.threatPosition = proximity.predatorCentroid;
    ai::BehaviorContext context;
    context.agent = &agent;
    context.motion = &motion;
    context.terrain = &terrain;
    context.target = &target;
    context.flags = &flags;
    context.awareness = &awareness;
    context.deltaTime = dt;
    context.now = now;
    context.terrainQuery = terrainQuery.get();
    context.needs = &drives;
    context.memory = &memory;
    context.minWaterDepth = config.waterMinDepth;
    ai::FrameIntents intents;
    wander->evaluate(context, intents);
    if (intents.targets.empty() || inLandingKeepOut(intents.targets.front().position)) return false;
    takeTarget(intents.targets.front().position);
    blockedChecks = 0;
    tgalpha = KRHeading::wrap(std::atan2(targetPlace.x - position.x, targetPlace.z - position.z));
    std::ostringstream line;
    line << std::fixed << std::setprecision(2) << "PredatorWander: target=(" << targetPlace.x << "," << targetPlace.z
         << ") drive="
         << (needs.thirst >= needs.waterDriveThreshold ? "water"
             : needs.hunger >= needs.preyDriveThreshold ? "prey"
                                                        : "cover")
         << " hunger=" << needs.hunger << " thirst=" << needs.thirst << " energy=" << needs.energy;
    reportToDebugWindow(line.str());
    return true;
}
