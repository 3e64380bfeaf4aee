// Ways past what the local steering cannot solve: channel routes over the navigation data's channel
// graph (searched on the main thread from a queue when the data has no route tables), and the
// structure's own waypoints for a creature inside a building.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "ai/KRNavData.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "world/KRStructureFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

std::deque<KRClassicAIController::ChannelNavRequest> KRClassicAIController::s_channelNavQueue;
std::unordered_map<std::uint64_t, std::vector<std::uint16_t>> KRClassicAIController::s_channelNavResults;
std::mutex KRClassicAIController::s_channelNavQueueMutex;

namespace {

constexpr double kChannelNavSeconds = 5.0;
constexpr float kArrivalTiles = 2.0f;
constexpr float kGoalMemory = 32.0f;
constexpr double kReplanAtLeast = 3.0;
constexpr double kBacktrackHold = 2.0;
constexpr float kBuildingBodyHeight = 17.0f;

} // namespace

void KRClassicAIController::submitChannelNavRequest(ChannelNavRequest request)
{
    const std::lock_guard lock(s_channelNavQueueMutex);
    for (ChannelNavRequest& queued : s_channelNavQueue) {
        if (queued.creatureId == request.creatureId) {
            queued = std::move(request);
            return;
        }
    }
    s_channelNavQueue.push_back(std::move(request));
}

void KRClassicAIController::processChannelNavQueue(int count)
{
    const KRProfileScope timed("AI_ChannelNavQueue");
    for (int served = 0; served < count; ++served) {
        ChannelNavRequest request;
        {
            const std::lock_guard lock(s_channelNavQueueMutex);
            if (s_channelNavQueue.empty()) return;
            request = std::move(s_channelNavQueue.front());
            s_channelNavQueue.pop_front();
        }
        std::vector<std::uint16_t> path;
        if (request.navData) path = request.navData->findChannelPath(request.from, request.to, request.width);
        const std::lock_guard lock(s_channelNavQueueMutex);
        s_channelNavResults[request.creatureId] = std::move(path);
    }
}

bool KRClassicAIController::consumeChannelNavResult(std::uint64_t creatureId, std::vector<std::uint16_t>& path)
{
    const std::lock_guard lock(s_channelNavQueueMutex);
    const auto found = s_channelNavResults.find(creatureId);
    if (found == s_channelNavResults.end()) return false;
    path = std::move(found->second);
    s_channelNavResults.erase(found);
    return true;
}

void KRClassicAIController::clearChannelNavQueue()
{
    const std::lock_guard lock(s_channelNavQueueMutex);
    s_channelNavQueue.clear();
    s_channelNavResults.clear();
}

std::vector<KRClassicAIController::ChannelNavRequest> KRClassicAIController::queuedChannelNavRequests()
{
    const std::lock_guard lock(s_channelNavQueueMutex);
    return {s_channelNavQueue.begin(), s_channelNavQueue.end()};
}

std::size_t KRClassicAIController::storedChannelNavResults()
{
    const std::lock_guard lock(s_channelNavQueueMutex);
    return s_channelNavResults.size();
}

std::uint8_t KRClassicAIController::channelWidth() const
{
    if (body.radius <= 0.0f) return 1;
    return static_cast<std::uint8_t>(std::min(std::ceil(body.radius / tileLength()) + 1.0f, 255.0f));
}

glm::vec3 KRClassicAIController::channelNodePosition(std::uint16_t id, bool& known) const
{
    const KRNavData::ChannelNode* node = navData ? navData->getChannelNode(id) : nullptr;
    known = node != nullptr;
    if (!node) return channelWaypoint;
    const float tile = tileLength();
    const float x = tile * (float(node->x) + 0.5f), z = tile * (float(node->y) + 0.5f);
    return {x, resolveGround(x, z).height, z};
}

bool KRClassicAIController::tryActivateChannelNav(double now)
{
    if (!navData || navData->getChannelNodeCount() == 0) return false;
    std::vector<std::uint16_t> path;
    if (consumeChannelNavResult(uniqueId, path)) {
        if (path.size() < 2) return false;
        const std::size_t nodes = path.size();
        activateChannelNav(std::move(path), now);
        reportToDebugWindow("Channel nav: " + std::to_string(nodes) + " nodes (async result)");
        return true;
    }
    const float tile = tileLength();
    const std::uint16_t from = navData->getNearestChannelNode(int(position.x / tile), int(position.z / tile));
    const std::uint16_t to = navData->getNearestChannelNode(int(routeGoal.x / tile), int(routeGoal.z / tile));
    if (from == 0 || to == 0 || from == to) return false;
    const std::uint8_t width = channelWidth();
    if (navData->hasAllPairsTable() || navData->hasHubRouting()) {
        path = navData->findChannelPath(from, to, width);
        if (path.size() < 2) return false;
        activateChannelNav(std::move(path), now);
        return true;
    }
    submitChannelNavRequest({uniqueId, from, to, width, navData});
    return false;
}

void KRClassicAIController::activateChannelNav(std::vector<std::uint16_t> path, double now)
{
    channelNavActive = true;
    channelWaypoints = std::move(path);
    channelWaypointIndex = 0;
    channelNavDeadline = now + kChannelNavSeconds;
    bool known = false;
    channelWaypoint = channelNodePosition(channelWaypoints.front(), known);
}

void KRClassicAIController::updateChannelNav(double now)
{
    if (!channelNavActive || channelWaypoints.empty()) return;
    if (now > channelNavDeadline || !navData) {
        deactivateChannelNav();
        return;
    }
    if (std::hypot(position.x - channelWaypoint.x, position.z - channelWaypoint.z) < kArrivalTiles * tileLength()) {
        ++channelWaypointIndex;
        bool known = false;
        if (std::size_t(channelWaypointIndex) < channelWaypoints.size())
            channelWaypoint = channelNodePosition(channelWaypoints[std::size_t(channelWaypointIndex)], known);
        if (!known) {
            deactivateChannelNav();
            return;
        }
    }
    targetPlace = channelWaypoint;
}

void KRClassicAIController::deactivateChannelNav()
{
    channelNavActive = false;
    channelWaypoints.clear();
    channelWaypointIndex = 0;
    targetPlace = routeGoal;
    reportToDebugWindow("Channel nav deactivated");
}

float KRClassicAIController::buildingReach() const
{
    const float turning = std::max((config.turnRatePerRadian * KRHeading::kPi + config.turnRateBase) / 1.4f, 0.3f);
    return std::clamp(config.scale * std::fabs(config.walkSpeed) * 16.0f * 1.25f / turning, 3.0f, 32.0f);
}

void KRClassicAIController::steerThroughBuilding()
{
    followingBuildingRoute = false;
    if (!s_structure || !s_structure->floorAt({position.x, position.z})) {
        buildingPointValid = false;
        return;
    }
    rememberBuildingGoal(buildingGoalNow());
    const double now = krClockSeconds();
    const float reach = buildingReach();
    const float clearance = std::max(2.0f * body.radius, 2.0f) + 0.5f;
    const glm::vec2 here{position.x, position.z};
    const bool close = buildingPointValid && glm::length(buildingPoint - here) < reach;
    if (buildingPlanDue(now, clearance, close)) planBuildingRoute(now, reach, clearance, close);
    if (buildingPointValid && glm::length(buildingPoint - here) > 0.5f) {
        tgalpha = KRHeading::wrap(std::atan2(buildingPoint.x - here.x, buildingPoint.y - here.y));
        followingBuildingRoute = true;
    }
}

glm::vec2 KRClassicAIController::buildingGoalNow() const
{
    if (routeGoal == glm::vec3(0.0f)) return {targetPlace.x, targetPlace.z};
    return {routeGoal.x, routeGoal.z};
}

void KRClassicAIController::rememberBuildingGoal(const glm::vec2& goal)
{
    if (!buildingGoalKnown || glm::length(goal - buildingGoal) < kGoalMemory) {
        buildingGoal = goal;
        buildingGoalKnown = true;
        buildingGoalMoves = 0;
        return;
    }
    if (buildingGoalMoves++ > 1) {
        buildingGoal = goal;
        buildingGoalMoves = 0;
        buildingRouteTime = -1.0;
    }
}

bool KRClassicAIController::buildingPlanDue(double now, float clearance, bool close) const
{
    if (close || buildingRouteTime < 0.0) return true;
    const double interval = 0.2 + double(uniqueId % 16) * 0.00625;
    const double age = now - buildingRouteTime;
    if (!buildingPointValid || buildingPointIsGoal) return age > interval;
    return age > kReplanAtLeast || (age > interval && buildingWaySpoiled(clearance));
}

bool KRClassicAIController::buildingWaySpoiled(float clearance) const
{
    const auto floor = s_structure->floorAt({position.x, position.z});
    if (!floor) return true;
    const glm::vec2 here{position.x, position.z};
    const float distance = glm::length(buildingPoint - here);
    const int samples = std::max(int(0.5f * distance), 1);
    for (int index = 1; index <= samples; ++index) {
        const glm::vec2 at = here + (buildingPoint - here) * (float(index) / float(samples));
        if (s_structure->bodyBlocked(at, clearance, *floor, kBuildingBodyHeight)) return true;
    }
    return false;
}

void KRClassicAIController::planBuildingRoute(double now, float reach, float clearance, bool close)
{
    const glm::vec2 here{position.x, position.z};
    const std::optional<glm::vec2> next = s_structure->nextWaypoint(here, buildingGoal, reach, clearance);
    if (close) {
        previousBuildingPoint = buildingPoint;
        previousBuildingPointTime = now;
        buildingPointValid = next.has_value();
        if (next) buildingPoint = *next;
    } else if (!next) {
        buildingPointValid = false;
    } else {
        const bool backtrack = buildingPointValid && previousBuildingPointTime >= 0.0 &&
                               now - previousBuildingPointTime < kBacktrackHold &&
                               glm::length(*next - previousBuildingPoint) <= 1.0f;
        if (!backtrack) buildingPoint = *next;
        buildingPointValid = true;
    }
    buildingPointIsGoal = buildingPointValid && glm::length(buildingPoint - buildingGoal) <= 1.0f;
    buildingRouteTime = now;
    if (walkableDebug()) traceBuildingRoute(reach);
}

void KRClassicAIController::traceBuildingRoute(float reach) const
{
    char point[96] = "none";
    if (buildingPointValid) std::snprintf(point, sizeof point, "(%f, %f)", buildingPoint.x, buildingPoint.y);
    std::cout << "[BuildingRoute] " << config.name << " at (" << position.x << ", " << position.z << ") goal ("
              << buildingGoal.x << ", " << buildingGoal.y << ") -> " << point << " reach " << reach << " body "
              << std::max(0.5f * body.radius, 2.0f) << "\n";
}
