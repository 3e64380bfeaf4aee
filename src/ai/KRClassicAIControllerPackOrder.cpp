// Pack orders and leader bonds: the order a pack script gives a member (a slot to hold around the
// hunter, where it mills once there), and the questions the behaviours ask about keeping up with a
// leader or with the pack's formation.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSameBearingDegrees = 10.0f;
constexpr float kSameDistanceTiles = 1.5f;
constexpr int kHoldPointTries = 6;
constexpr float kLeaderWalkTiles = 8.0f;
constexpr float kLeaderCatchUpTiles = 18.0f;
constexpr float kFormationWalkTiles = 4.0f;
constexpr float kFormationCatchUpTiles = 10.0f;
constexpr double kRetargetSeconds = 1.0;

scripting::PackOrder classicOrder()
{
    scripting::PackOrder order;
    order.mode = scripting::PackOrder::Classic;
    order.bearing = 0.0f;
    order.distance = 0.0f;
    order.run = false;
    order.stopAt = 1.0f;
    return order;
}

// The same point ordered again: same mode, bearing within 10 degrees either way round, distance
// within 1.5 tiles.
bool sameOrderedPoint(const scripting::PackOrder& a, const scripting::PackOrder& b)
{
    const float bearingGap = KRHeading::folded((a.bearing - b.bearing) * KRHeading::kDegree);
    return a.mode == b.mode && bearingGap <= kSameBearingDegrees * KRHeading::kDegree &&
           std::fabs(a.distance - b.distance) <= kSameDistanceTiles;
}

} // namespace

void KRClassicAIController::setPackScripted(bool on)
{
    packScripted = on;
    if (on) return;
    const scripting::PackOrder classic = classicOrder();
    const bool keepsArrival = config.dangerous && sameOrderedPoint(packOrder, classic);
    packOrder = classic;
    if (keepsArrival) return;
    orderArrived = false;
    orderSettled = false;
}

void KRClassicAIController::setPackOrder(const scripting::PackOrder& order)
{
    const scripting::PackOrder next = config.dangerous ? order : classicOrder();
    if (!sameOrderedPoint(packOrder, next)) {
        orderArrived = false;
        orderSettled = false;
    }
    packOrder = next;
}

bool KRClassicAIController::followPackOrder()
{
    if (!holdsPackPosition()) {
        packHoldGait = 0;
        packHolding = false;
        return false;
    }
    const float tile = tileLength();
    const float bearing = packOrder.bearing * KRHeading::kDegree;
    const float reach = packOrder.distance * tile;
    glm::vec3 slot{playerPosition.x + std::sin(bearing) * reach, 0.0f, playerPosition.z - std::cos(bearing) * reach};
    slot.y = GetLandH(slot.x, slot.z);
    const float arrival = std::max(config.targetReachDist, 1.5f * tile);
    const float wander = std::max(tile * std::max(packOrder.stopAt, 0.0f), 0.5f * tile + arrival);
    const float fromSlot = KRHeading::groundDistance(position, slot);
    if (packHolding && fromSlot > 2.0f * arrival + wander) {
        packHolding = false;
    } else if (!packHolding && fromSlot <= arrival) {
        packHolding = true;
        packHoldPoint = position;
    }
    packHoldGait = packHolding ? 1 : 0;
    if (packHolding && KRHeading::groundDistance(position, packHoldPoint) <= config.targetReachDist) {
        packHoldPoint = nextHoldPoint(slot, arrival, wander);
    }
    const glm::vec3 goal = packHolding ? packHoldPoint : slot;
    routeGoal = glm::vec3(goal.x, GetLandH(goal.x, goal.z), goal.z);
    if (!routingViaWaypoint) targetPlace = routeGoal;
    return true;
}

bool KRClassicAIController::passesPlacementTests(const glm::vec3& place)
{
    if (CheckPlaceCollisionExcludingObjects(place, false, false)) return false;
    return !(body.radius > 0.0f && checkObjectCollisionDetailed(place, body.radius, place.y).blocked);
}

glm::vec3 KRClassicAIController::nextHoldPoint(const glm::vec3& slot, float arrival, float wander)
{
    glm::vec2 through{slot.x - position.x, slot.z - position.z};
    const float length = std::hypot(through.x, through.y);
    through = length > 1.0f ? through / length : glm::vec2(0.0f, -1.0f);
    glm::vec3 fallback{slot.x + through.x * wander, 0.0f, slot.z + through.y * wander};
    fallback.y = GetLandH(fallback.x, fallback.z);
    if (!passesPlacementTests(fallback)) fallback = slot;
    for (int attempt = 0; attempt < kHoldPointTries; ++attempt) {
        const float angle = static_cast<float>(random.between(0, 359)) * KRHeading::kDegree;
        const float radius = wander * (0.6f + 0.4f * static_cast<float>(random.between(0, 127)) / 128.0f);
        glm::vec3 candidate{slot.x + std::sin(angle) * radius, 0.0f, slot.z + std::cos(angle) * radius};
        candidate.y = GetLandH(candidate.x, candidate.z);
        if (KRHeading::groundDistance(candidate, position) >= arrival && passesPlacementTests(candidate)) return candidate;
    }
    return fallback;
}

float KRClassicAIController::leaderDistTiles() const
{
    return KRHeading::groundDistance(position, leaderPosition) / tileLength();
}

bool KRClassicAIController::followingLeader() const
{
    return anchoredToLeader() && state == AIState::PASSIVE;
}

bool KRClassicAIController::bondWantsRetarget() const
{
    const float leash = kLeaderWalkTiles * tileLength();
    return followingLeader() && lastProcessTime - bondRetargetTime >= kRetargetSeconds &&
           KRHeading::groundDistance(routeGoal, leaderPosition) > leash &&
           KRHeading::groundDistance(position, leaderPosition) > leash;
}

bool KRClassicAIController::bondKeepsWalking() const
{
    return followingLeader() && leaderDistTiles() > kLeaderWalkTiles;
}

bool KRClassicAIController::bondCatchUp() const
{
    return followingLeader() && leaderDistTiles() > kLeaderCatchUpTiles;
}

float KRClassicAIController::packSlotDistTiles() const
{
    if (state != AIState::PASSIVE || !followsFormation()) return -1.0f;
    return KRHeading::groundDistance(position, formationTarget) / tileLength();
}

bool KRClassicAIController::packKeepsWalking() const
{
    return packSlotDistTiles() > kFormationWalkTiles;
}

bool KRClassicAIController::packCatchUp() const
{
    return packSlotDistTiles() > kFormationCatchUpTiles;
}

float KRClassicAIController::callArrivalDistance() const
{
    return std::max(config.targetReachDist, body.radius + 64.0f);
}
