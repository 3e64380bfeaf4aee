// Needs and the proximity snapshot: hunger, thirst, energy and grazing advance every living step;
// at most twice a second the creature sums up the creatures around it from the frame's grid.
#include "ai/KRClassicAIController.h"

#include "ai/ISensoryQuery.h"
#include "ai/ITerrainQuery.h"
#include "ai/KRAIProximityGrid.h"
#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cfloat>

namespace {

constexpr double kSnapshotInterval = 0.5;
constexpr double kThreatMemorySeconds = 2.5;
constexpr float kPredatorRadiusSq = 600.0f * 600.0f;
constexpr float kKinAndPreyRadiusSq = 400.0f * 400.0f;
constexpr float kHerdLeaderRadiusSq = 500.0f * 500.0f;
constexpr float kHeldThreatFactor = 1.3f;
constexpr float kGrazingCover = 0.3f;
constexpr float kGrazingSlopeLimit = 25.0f;
constexpr float kNearWaterDrinkShare = 0.3f;

bool isPredator(BehaviorType type)
{
    return type == BehaviorType::AGGRESSIVE_PREDATOR || type == BehaviorType::APEX_PREDATOR;
}

bool isGrazer(BehaviorType type)
{
    return type == BehaviorType::DEFENSIVE_CHARGER || type == BehaviorType::PURE_HERBIVORE;
}

float baseScanRadius(BehaviorType type)
{
    switch (type) {
    case BehaviorType::AGGRESSIVE_PREDATOR: return 800.0f;
    case BehaviorType::APEX_PREDATOR: return 0.0f;
    default: return 400.0f;
    }
}

} // namespace

void KRClassicAIController::updateNeeds(double dt)
{
    if (dead) return;
    const auto seconds = static_cast<float>(dt);
    if (isPredator(behaviorType) && packId < 0) {
        needs.hunger = feeding ? 0.0f : std::min(needs.hunger + needs.hungerRate * seconds, 1.0f);
        needs.thirst = std::min(needs.thirst + needs.thirstRate * seconds, 1.0f);
        if (inDeepWater) {
            needs.thirst = std::max(needs.thirst - needs.drinkRate * seconds, 0.0f);
            needs.energy = std::max(needs.energy - needs.swimFatigue * seconds, 0.0f);
            return;
        }
        if (nearWater()) needs.thirst = std::max(needs.thirst - kNearWaterDrinkShare * needs.drinkRate * seconds, 0.0f);
        if (groundSlopeDeg > needs.slopeLimit) {
            const float tiring = (groundSlopeDeg - needs.slopeLimit) / 30.0f * needs.slopeFatigue * seconds;
            needs.energy = std::max(needs.energy - tiring, 0.0f);
        } else if (phase == AIPhase::WALK) {
            needs.energy = std::min(needs.energy + needs.energyRecovery * seconds, 1.0f);
        }
    } else if (isGrazer(behaviorType)) {
        needs.grazingHunger = std::min(needs.grazingHunger + needs.grazingHungerRate * seconds, 1.0f);
        const bool grazing = state == AIState::PASSIVE && phase == AIPhase::IDLE && sensoryQuery &&
                             sensoryQuery->getCoverFactorAt(position) > kGrazingCover &&
                             groundSlopeDeg < kGrazingSlopeLimit;
        if (grazing) needs.grazingHunger = std::max(needs.grazingHunger - needs.grazingRate * seconds, 0.0f);
        needs.hunger = needs.grazingHunger;
        needs.preyDriveThreshold = needs.grazingThreshold;
    }
}

bool KRClassicAIController::nearWater() const
{
    if (!map || !terrainQuery) return false;
    const int column = static_cast<int>(position.x / map->getTileLength());
    const int row = static_cast<int>(position.z / map->getTileLength());
    return terrainQuery->isNearWater(column, row, 1);
}

void KRClassicAIController::updateProximitySnapshot(double now)
{
    if (now - proximity.lastRefresh < kSnapshotInterval) return;
    const bool takesSnapshot = static_cast<int>(behaviorType) <= static_cast<int>(BehaviorType::PURE_HERBIVORE);
    if (!takesSnapshot || !proximityGrid || dead || (behaviorType == BehaviorType::APEX_PREDATOR && packId >= 0)) return;
    proximity.lastRefresh = now;
    const bool threatWasNear = proximity.valid && proximity.threatNearby;
    const ProximitySnapshot kept = proximity;
    proximity = ProximitySnapshot{};
    proximity.lastRefresh = now;
    proximity.rememberedThreat = kept.rememberedThreat;
    proximity.rememberedThreatSq = kept.rememberedThreatSq;
    proximity.rememberUntil = kept.rememberUntil;
    proximity.valid = true;
    scanNeighbours(threatWasNear);
    if (proximity.threatNearby) {
        proximity.rememberedThreat = proximity.threatPosition;
        proximity.rememberedThreatSq = proximity.threatSq;
        proximity.rememberUntil = now + kThreatMemorySeconds;
    } else if (now < proximity.rememberUntil) {
        proximity.threatPosition = proximity.rememberedThreat;
        proximity.threatSq = proximity.rememberedThreatSq;
        proximity.threatNearby = true;
    }
    if (proximity.predatorCount > 0) proximity.predatorCentroid /= static_cast<float>(proximity.predatorCount);
    if (proximity.kinCount > 0) proximity.kinCentroid /= static_cast<float>(proximity.kinCount);
    if (isPredator(behaviorType)) findNearestWater();
}

void KRClassicAIController::scanNeighbours(bool threatWasNear)
{
    const float base = baseScanRadius(behaviorType);
    const float threatRadius = threatWasNear ? base * kHeldThreatFactor : base;
    const float threatRadiusSq = threatRadius * threatRadius;
    const bool predator = isPredator(behaviorType);
    proximityGrid->forEachInRadius(position, std::max(base, 600.0f), proximityEntryId,
                                   [&](const AIProximityEntry& entry, float distanceSq) {
        if (entry.isDead()) return;
        const glm::vec3 at{entry.x, entry.y, entry.z};
        const BehaviorType type = entry.type();
        if (isPredator(type) && distanceSq <= kPredatorRadiusSq) {
            ++proximity.predatorCount;
            proximity.predatorCentroid += at;
            proximity.nearestPredatorSq = std::min(proximity.nearestPredatorSq, distanceSq);
        } else if (predator && isGrazer(type) && distanceSq <= kKinAndPreyRadiusSq) {
            ++proximity.preyCount;
            if (distanceSq < proximity.nearestPreySq) {
                proximity.nearestPreySq = distanceSq;
                proximity.nearestPreyPosition = at;
                proximity.hasPrey = true;
            }
        }
        const bool threat = predator ? type == BehaviorType::APEX_PREDATOR : isPredator(type);
        if (threat && distanceSq <= threatRadiusSq && distanceSq < proximity.threatSq) {
            proximity.threatSq = distanceSq;
            proximity.threatPosition = at;
            proximity.threatNearby = true;
        }
        const bool kin = predator ? type == behaviorType : isGrazer(type);
        if (kin && distanceSq <= kKinAndPreyRadiusSq) {
            ++proximity.kinCount;
            proximity.kinCentroid += at;
            proximity.nearestKinSq = std::min(proximity.nearestKinSq, distanceSq);
        }
        const bool outranks = entry.scale > config.scale || (entry.scale == config.scale && entry.id < proximityEntryId);
        if (!predator && distanceSq <= kHerdLeaderRadiusSq && kindIndex >= 0 && entry.kindIndex == kindIndex &&
            outranks && distanceSq < proximity.herdLeaderSq) {
            proximity.herdLeaderSq = distanceSq;
            proximity.herdLeaderPosition = at;
            proximity.hasHerdLeader = true;
        }
    });
}

void KRClassicAIController::findNearestWater()
{
    if (!map || !terrainQuery) return;
    const float tile = map->getTileLength();
    const int column = static_cast<int>(position.x / tile);
    const int row = static_cast<int>(position.z / tile);
    for (int ring = 2; ring <= 8; ring += 2) {
        const int offsets[8][2] = {{-ring, -ring}, {-ring, 0}, {-ring, ring}, {0, -ring},
                                   {0, ring},      {ring, -ring}, {ring, 0},  {ring, ring}};
        for (const auto& offset : offsets) {
            const int c = column + offset[0];
            const int r = row + offset[1];
            if (c < 0 || r < 0 || c >= map->getWidth() || r >= map->getHeight() || !map->hasWaterAt(c, r)) continue;
            const glm::vec3 centre{(static_cast<float>(c) + 0.5f) * tile, 0.0f, (static_cast<float>(r) + 0.5f) * tile};
            const float dx = centre.x - position.x;
            const float dz = centre.z - position.z;
            const float distanceSq = dx * dx + dz * dz;
            if (distanceSq < proximity.waterSq) {
                proximity.waterSq = distanceSq;
                proximity.waterPoint = centre;
                proximity.knowsWater = true;
            }
        }
        if (proximity.knowsWater) return;
    }
}
