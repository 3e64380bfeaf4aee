// The frame driver: Process decides between removal at the map edge, the dead-body step and the
// living step; AnimateCharacter runs the steps every creature shares, then its archetype's.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureStageTimer.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/KRStructureFootprint.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr int kEdgeTiles = 5;
constexpr float kFloorSnapTolerance = 12.0f;
constexpr double kProximityInterval = 0.5;

} // namespace

std::vector<KRClassicAIController::EngagementPlayer>
KRClassicAIController::engagementPlayers(const std::vector<PlayerInfo>& players)
{
    std::vector<EngagementPlayer> engaging;
    for (const PlayerInfo& player : players) {
        if (!player.isHunter && !player.ignored) engaging.push_back({player.id, player.position, player.alive, player.health});
    }
    return engaging;
}

void KRClassicAIController::setWindState(float angle, float strength)
{
    windAngle = angle;
    windStrength = std::clamp(strength, 0.0f, 1.0f);
}

void KRClassicAIController::setProximityGrid(const KRAIProximityGrid* grid, std::int32_t entryId)
{
    proximityGrid = grid;
    proximityEntryId = entryId;
}

void KRClassicAIController::Process(double now, double dt)
{
    ++frameCounter;
    if (leaveAtMapEdge()) return;
    settleOnBuildingFloor();
    if (!dead && !(config.maxHealth > 0.0f)) startAsBody();
    if (dead) {
        runDeadBodyStep(now, dt);
    } else {
        runLivingStep(now, dt);
    }
}

bool KRClassicAIController::leaveAtMapEdge()
{
    if (!map) return false;
    const int column = static_cast<int>(position.x / map->getTileLength());
    const int row = static_cast<int>(position.z / map->getTileLength());
    const bool atEdge = column < kEdgeTiles || column >= map->getWidth() - kEdgeTiles || row < kEdgeTiles ||
                        row >= map->getHeight() - kEdgeTiles;
    if (!atEdge) return false;
    despawnRequested = true;
    reportToDebugWindow("DESPAWN: Reached map edge at tile (" + std::to_string(column) + ", " + std::to_string(row) +
                        ")");
    return true;
}

void KRClassicAIController::settleOnBuildingFloor()
{
    if (!s_structure || dead || behaviorType == BehaviorType::FLYING_AMBIENT) return;
    const auto floor = s_structure->floorAt({position.x, position.z});
    if (!floor) return;
    const float feet = position.y - config.heightOffset;
    if (std::fabs(feet - *floor) <= kFloorSnapTolerance) return;
    std::cout << "[AI] " << config.name << " set down on the building's floor at " << *floor << " (was " << feet
              << ")\n";
    position.y = config.heightOffset + *floor;
}

void KRClassicAIController::runLivingStep(double now, double dt)
{
    updateNeeds(dt);
    updateProximitySnapshot(now);
    AnimateCharacter(now, dt);
    updateCollisionTransform();
    updateDebugWindow();
    lastProcessTime = now;
}

void KRClassicAIController::AnimateCharacter(double now, double dt)
{
    KRCreatureStageTimer whole(s_profile, KRCreatureStageCounters::AnimateChar);
    {
        KRCreatureStageTimer alerts(s_profile, KRCreatureStageCounters::AudioAlerts);
        ThinkAudioAlerts(now);
    }
    followPack();
    const float dtMs = static_cast<float>(dt * 1000.0);
    if (feeding) {
        holdFeeding(now, dt);
        return;
    }
    updateDeepWater();
    if (holdStun(now, dt, dtMs)) return;
    checkSlopeEscapeAndStall(now);
    if (nearestPlayerTiles <= 60.0f || shouldRunExpensiveUpdate()) updatePathRouting(now);
    giveUpOnLandThreat();
    if (behaviorType != BehaviorType::APEX_PREDATOR && now - lastProximityReactionTime >= kProximityInterval) {
        KRCreatureStageTimer proximity(s_profile, KRCreatureStageCounters::Proximity);
        lastProximityReactionTime = now;
        reactToProximity(now);
    }
    suppressZigzagAndNavigateChannels(now);
    if (config.fearless) {
        afraidTimeMs = 0;
        afraid = false;
    }
    holdLandingRetreat(now);
    {
        KRCreatureStageTimer behaviour(s_profile, KRCreatureStageCounters::Behavior);
        runBehaviour(now, dt, dtMs);
    }
    updateEngagementRequest();
    applyMortalFogPanic(now, dt);
    applyPoisonImpairment(now);
    if (packId >= 0 && packSlot == 0) reportPackLeadership(now);
}

void KRClassicAIController::updateDeepWater()
{
    inDeepWater = false;
    if (!map) return;
    const int column = static_cast<int>(position.x / map->getTileLength());
    const int row = static_cast<int>(position.z / map->getTileLength());
    inDeepWater = map->getWaterDepth(column, row, resources.get()) > config.scale * 17.5f;
}

bool KRClassicAIController::holdStun(double now, double dt, float dtMs)
{
    if (stunEndTime <= 0.0) return false;
    if (now < stunEndTime && !inDeepWater) {
        holdStunned(dt, dtMs);
        return true;
    }
    stunEndTime = 0.0;
    phase = AIPhase::WALK;
    phaseClip.clear();
    return false;
}

void KRClassicAIController::giveUpOnLandThreat()
{
    if (!map || !(config.waterMinDepth > 0.0f) || state == AIState::PASSIVE) return;
    const int column = static_cast<int>(threatPosition.x / map->getTileLength());
    const int row = static_cast<int>(threatPosition.z / map->getTileLength());
    if (map->hasWaterAt(column, row)) return;
    state = AIState::PASSIVE;
    afraidTimeMs = 0;
}

bool KRClassicAIController::mayScavenge(double now) const
{
    const bool busyPhase = phase == AIPhase::JUMP || phase == AIPhase::DIE || phase == AIPhase::EAT ||
                           phase == AIPhase::SLEEP || phase == AIPhase::FALL || phase == AIPhase::STUNNED;
    return scavenging && !dead && state == AIState::PASSIVE && afraidTimeMs < 1 && !feeding && !carried &&
           !sortie.running() && now >= stunEndTime && !inDeepWater && !busyPhase;
}

void KRClassicAIController::runBehaviour(double now, double dt, float dtMs)
{
    if (mayScavenge(now)) {
        AnimateScavenger(now, dt, dtMs);
        return;
    }
    if (feedingAtCarcass) leaveCarcass();
    (this->*archetypeStepFor(behaviorType))(now, dt, dtMs);
}

KRClassicAIController::ArchetypeStep KRClassicAIController::archetypeStepFor(BehaviorType type)
{
    switch (type) {
    case BehaviorType::APEX_PREDATOR: return &KRClassicAIController::AnimateApexPredator;
    case BehaviorType::DEFENSIVE_CHARGER: return &KRClassicAIController::AnimateDefensiveCharger;
    case BehaviorType::PURE_HERBIVORE:
    case BehaviorType::WATER_AMBIENT: return &KRClassicAIController::AnimateHerbivore;
    case BehaviorType::FLYING_AMBIENT: return &KRClassicAIController::AnimateFlying;
    default: return &KRClassicAIController::AnimatePredator;
    }
}

bool KRClassicAIController::shouldRunExpensiveUpdate() const
{
    const float tiles = nearestPlayerTiles;
    const std::uint32_t interval = tiles <= 20.0f ? 1u : tiles <= 40.0f ? 3u : tiles <= 60.0f ? 6u : 10u;
    const auto idPart = static_cast<std::uint32_t>(uniqueId % interval);
    return (idPart + frameCounter) % interval == 0u;
}

float KRClassicAIController::getCrossAIDetectionScale() const
{
    const bool smallMap = map && map->getWidth() <= 512 && map->getHeight() <= 512;
    return smallMap ? aiSensitivity * 0.5f : aiSensitivity;
}
