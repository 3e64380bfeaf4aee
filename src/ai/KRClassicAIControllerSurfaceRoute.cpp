// Chasing over raised walkable surfaces: the snapshot and detour refresh, the route heading, hops
// between cells, the long way round on the ground, and the vision steering of escaping creatures.
#include "ai/KRClassicAIController.h"

#include "ai/KRAnimationVoices.h"
#include "ai/KRChaseRouteMaps.h"
#include "ai/KRCreatureVoiceProfile.h"
#include "ai/KRDetourField.h"
#include "ai/KRHeading.h"
#include "ai/KRPathfindingService.h"
#include "audio/core/KRAudioSource.h"
#include "platform/KRClock.h"
#include "world/KRStructureFootprint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

std::atomic<double> KRClassicAIController::s_lastVisionSteeringTime{0.0};

namespace {

constexpr double kReversalWindow = 2.0;
constexpr float kReversalDot = -0.3f;
constexpr float kStraightRunDot = 0.7071f;
constexpr double kRouteCellHold = 4.0;
constexpr double kVisionInterval = 0.5;
constexpr float kConeHalfWidth = 0.5235988f;
constexpr float kConeStep = 20.0f * KRHeading::kDegree;
constexpr int kConeSteps = 6;
constexpr std::int32_t kLandingHoldFrames = 30;
constexpr float kHopVoiceReach = 300.0f;

using Snapshot = KRWalkableSurfaceSnapshot;

float headingOf(const glm::vec2& direction) { return KRHeading::wrap(std::atan2(direction.x, direction.y)); }

} // namespace

bool KRClassicAIController::walkableDebug()
{
    static const bool on = std::getenv("KR_WALKABLE_DEBUG") != nullptr;
    return on;
}

void KRClassicAIController::refreshChaseRoutes(const KRChaseRouteMaps& routes)
{
    const auto offered = routes.snapshotFor(targetPlayerId, position);
    const bool covers = offered && offered->cellIndexAt(position.x, position.z) >= 0;
    if (!(onSurface && !covers) && offered != surfaceSnapshot) {
        routeCell = -1;
        beyondReach = false;
        surfaceSnapshot = offered;
    }
    chaseDetour = routes.detourFor(targetPlayerId);
}

KRChaseRouteMaps::Pursuit KRClassicAIController::pursuitOf(const std::vector<KRClassicAIController*>& creatures,
                                                           std::int32_t hunter)
{
    KRChaseRouteMaps::Pursuit pursuit;
    for (const KRClassicAIController* creature : creatures) {
        if (!creature || creature->targetPlayerId != hunter || !creature->mayPursueOnSurfaces()) continue;
        pursuit.chased = true;
        pursuit.detour = pursuit.detour || creature->longWayRound.wantsDetour();
    }
    return pursuit;
}

bool KRClassicAIController::mayPursueOnSurfaces() const
{
    return state == AIState::ACTIVE && config.dangerous && !dead && config.waterMinDepth <= 0.0f &&
           behaviorType != BehaviorType::FLYING_AMBIENT;
}

std::int32_t KRClassicAIController::currentLayer() const
{
    if (!onSurface || !surfaceSnapshot) return 0;
    const float step = 5.0f * config.scale;
    const float radius = step < 3.0f ? 6.0f : 2.0f * std::min(step, 16.0f);
    const std::int32_t layer = surfaceSnapshot->layerAt(position.x, position.z, position.y - config.heightOffset, radius);
    return layer <= 0 ? std::max(surfaceLayer, 1) : layer;
}

std::int32_t KRClassicAIController::routeMode() const { return canClimb() ? 2 : canHop() ? 1 : 0; }

std::int32_t KRClassicAIController::clearanceClass() const
{
    if (!surfaceSnapshot || surfaceSnapshot->cellSize <= 0.0f) return 0;
    return std::clamp(static_cast<std::int32_t>(body.width * 0.5f / surfaceSnapshot->cellSize), 0, 2);
}

bool KRClassicAIController::steppingOntoSurface() const
{
    if (!surfaceSnapshot || onSurface || inDeepWater || !mayPursueOnSurfaces()) return false;
    const float ahead = std::max(4.0f * config.scale, 4.0f);
    return resolveGround(position.x + lookDirection.x * ahead, position.z + lookDirection.y * ahead).status ==
           Ground::Surface;
}

void KRClassicAIController::steerAlongSurfaceRoute()
{
    followingSurfaceRoute = false;
    if (!mayPursueOnSurfaces()) {
        longWayRound.settle();
        return;
    }
    if (!surfaceSnapshot || phase == AIPhase::JUMP) return;
    if (s_structure && s_structure->floorAt({position.x, position.z})) {
        beyondReach = false;
        return;
    }
    const double now = krClockSeconds();
    traceSurfaceRoute(now);
    if (escaping) {
        if (!onSurface && escapeKeepsControl()) return;
        escaping = false;
    }
    const std::int32_t mode = routeMode(), width = clearanceClass(), layer = currentLayer();
    if (hunterBeyondReach(mode, width)) return;
    const Snapshot& snapshot = *surfaceSnapshot;
    Snapshot::RouteStep step;
    const std::int32_t here = snapshot.cellIndexAt(position.x, position.z);
    if (here >= 0 && snapshot.nextStep(here, layer, mode, step, width) && step.leap) considerHop(step);
    if (hopActive) return;
    glm::vec2 direction{0.0f};
    if (snapshot.routeDirection(position.x, position.z, layer, direction, onSurface ? 6 : 2, mode, width)) {
        longWayRound.settle();
        if (now - lastRouteDirectionTime < kReversalWindow && glm::dot(direction, lastRouteDirection) < kReversalDot) {
            direction = lastRouteDirection;
        } else {
            lastRouteDirection = direction;
            lastRouteDirectionTime = now;
        }
        if (runsStraightForGoal(direction, mode, width)) return;
        steerAlong(direction);
        return;
    }
    if (const auto around = directionWithoutRoute(now, layer, mode, width)) steerAlong(*around);
}

bool KRClassicAIController::escapeKeepsControl() const
{
    if (!surfaceSnapshot->goalOnSurface) return true;
    return !feetBelowHunterReach();
}

bool KRClassicAIController::feetBelowHunterReach() const
{
    return (playerPosition.y - playerEyeHeight) - (position.y - config.heightOffset) > hopHeight();
}

bool KRClassicAIController::hunterBeyondReach(std::int32_t mode, std::int32_t width)
{
    const Snapshot& snapshot = *surfaceSnapshot;
    if (!snapshot.goalOnSurface || snapshot.routedCounts[std::size_t(mode)][std::size_t(width)] != 0 ||
        snapshot.cellIndexAt(position.x, position.z) < 0) {
        return false;
    }
    if (!beyondReach && (walkableDebug() || snapshot.debug)) {
        std::cout << "[WalkableRoute] " << config.name << " finds the hunter beyond its reach (mode " << mode
                  << ", class " << width << ")\n";
    }
    beyondReach = true;
    return true;
}

bool KRClassicAIController::runsStraightForGoal(const glm::vec2& direction, std::int32_t mode, std::int32_t width) const
{
    const Snapshot& snapshot = *surfaceSnapshot;
    if (onSurface || snapshot.goalOnSurface) return false;
    const glm::vec2 toGoal{routeGoal.x - position.x, routeGoal.z - position.z};
    const float length = glm::length(toGoal);
    if (length <= 0.5f || glm::dot(toGoal / length, direction) <= kStraightRunDot) return false;
    const std::vector<std::uint8_t>& ground = snapshot.flow(width, mode, 0);
    const auto clear = [&](float distance) {
        const glm::vec2 probe = glm::vec2(position.x, position.z) + toGoal / length * std::min(length, distance);
        const std::int32_t cell = snapshot.cellIndexAt(probe.x, probe.y);
        if (cell < 0) return true;
        return std::size_t(cell) < ground.size() && ground[std::size_t(cell)] != Snapshot::kUnrouted;
    };
    return clear(snapshot.cellSize) && clear(2.0f * snapshot.cellSize);
}

std::optional<glm::vec2> KRClassicAIController::directionWithoutRoute(double now, std::int32_t layer,
                                                                      std::int32_t mode, std::int32_t width)
{
    const Snapshot& snapshot = *surfaceSnapshot;
    const glm::vec2 here{position.x, position.z};
    if (routeCell >= 0 && now < routeCellUntil) {
        const glm::vec2 offset = snapshot.cellCentre(routeCell) - here;
        if (glm::length(offset) > 0.5f * snapshot.cellSize) return glm::normalize(offset);
        routeCell = -1;
    }
    if (layer != 0) {
        routeCell = snapshot.nearestRoutedCell(here.x, here.y, layer, std::max(snapshot.width, snapshot.height), mode, width);
        if (routeCell < 0) return std::nullopt;
        return headForRouteCell(now);
    }
    const bool resting = longWayRound.state == KRLongWayRound::RESTING && now < longWayRound.restUntil;
    const bool following = longWayRound.state == KRLongWayRound::FOLLOWING;
    if (resting || (following && now < longWayRound.retryAt)) {
        routeCell = -1;
        return longWayRound.step(now, chaseDetour.get(), here);
    }
    if (following) longWayRound.retryAt = now + KRLongWayRound::kRetrySeconds;
    routeCell = snapshot.nearestReachableRoutedCell(here.x, here.y, mode, width);
    if (routeCell < 0) return longWayRound.step(now, chaseDetour.get(), here);
    longWayRound.settle();
    return headForRouteCell(now);
}

std::optional<glm::vec2> KRClassicAIController::headForRouteCell(double now)
{
    routeCellUntil = now + kRouteCellHold;
    const glm::vec2 offset = surfaceSnapshot->cellCentre(routeCell) - glm::vec2(position.x, position.z);
    if (glm::length(offset) < 0.5f) return std::nullopt;
    return glm::normalize(offset);
}

void KRClassicAIController::steerAlong(const glm::vec2& direction)
{
    tgalpha = headingOf(direction);
    followingSurfaceRoute = true;
}

void KRClassicAIController::considerHop(const Snapshot::RouteStep& step)
{
    if (hopActive || config.jumpAnim.empty() || config.jumpSpeed <= 0.0f) return;
    if (phase == AIPhase::JUMP || phase == AIPhase::DIE || phase == AIPhase::EAT) return;
    const Snapshot& snapshot = *surfaceSnapshot;
    const glm::vec2 centre = snapshot.cellCentre(step.cell);
    std::int32_t span = step.stride;
    const std::int32_t here = snapshot.cellIndexAt(position.x, position.z);
    if (step.stride == 4 && here >= 0) {
        const std::int32_t columns = std::abs(step.cell % snapshot.width - here % snapshot.width);
        const std::int32_t rows = std::abs(step.cell / snapshot.width - here / snapshot.width);
        span = std::max({columns, rows, 1});
    }
    const glm::vec2 offset = centre - glm::vec2(position.x, position.z);
    const float reach = glm::length(offset);
    if (reach < 0.5f || reach > snapshot.cellSize * (float(span) + 0.75f)) return;
    const glm::vec2 along = offset / reach;
    if (glm::dot(along, lookDirection) < 0.9f) return;
    const float landing = hopLandingHeight(step);
    // A landing without a recorded height would throw the body a billion units down: no hop.
    if (landing <= Snapshot::kNoSurface) return;
    hopActive = true;
    hopStart = position;
    hopEnd = {centre.x, landing + config.heightOffset, centre.y};
    hopProgress = 0.0f;
    const float rise = std::max(hopEnd.y - position.y, 0.0f);
    hopDuration = std::clamp(std::max(reach, rise) / std::max(config.jumpSpeed * 16.0f * config.scale, 1.0f), 0.3f, 1.2f);
    hopArcHeight = std::max(6.0f * config.scale, 0.5f * rise + 4.0f);
    hopLandsOnSurface = step.onSurface;
    hopLandingLayer = step.layer;
    alpha = tgalpha = headingOf(along);
    lookDirection = along;
    const std::string& clip = config.travelJumpAnim.empty() ? config.jumpAnim : config.travelJumpAnim;
    setAnimation(clip, false);
    voiceHop(clip);
}

float KRClassicAIController::hopLandingHeight(const Snapshot::RouteStep& step) const
{
    const Snapshot& snapshot = *surfaceSnapshot;
    if (!step.onSurface) {
        return step.cell >= 0 && std::size_t(step.cell) < snapshot.terrainHeights.size()
                   ? snapshot.terrainHeights[std::size_t(step.cell)]
                   : Snapshot::kNoSurface;
    }
    return snapshot.surfaceHeight(step.cell, step.layer);
}

void KRClassicAIController::voiceHop(const std::string& clip)
{
    if (!config.travelJumpAnim.empty()) {
        if (const std::shared_ptr<KRAudioSource> source = audio.voices().voice(clip)) {
            source->setPosition(position);
            source->setLooped(false);
            KRCreatureVoiceProfile::apply(*source, KRCreatureVoiceProfile::voice(CreatureVoice::JUMP, config.weight, kHopVoiceReach));
            playAudioDeferred(source);
            audio.noteSoundTime(krClockSeconds());
        }
    }
    audio.noteSoundedClip(clip);
}

void KRClassicAIController::advanceHop(double dt)
{
    const float t = hopProgress + static_cast<float>(dt) / std::max(hopDuration, 1e-3f);
    hopProgress = t;
    if (t < 1.0f) {
        position = hopStart + (hopEnd - hopStart) * t;
        position.y += 4.0f * hopArcHeight * t * (1.0f - t);
        setAnimation(config.travelJumpAnim.empty() ? config.jumpAnim : config.travelJumpAnim, false);
        audio.noteSoundedClip(currentAnimation);
        return;
    }
    position = hopEnd;
    hopActive = false;
    onSurface = hopLandsOnSurface;
    surfaceLayer = hopLandingLayer;
    surfaceHoldFrames = kLandingHoldFrames;
    setAnimation(phase == AIPhase::RUN ? config.runAnim : config.walkAnim, true);
}

bool KRClassicAIController::routeChangesLayerWithin(int steps) const
{
    if (!surfaceSnapshot || steps < 1) return false;
    const Snapshot& snapshot = *surfaceSnapshot;
    std::int32_t cell = snapshot.cellIndexAt(position.x, position.z);
    if (cell < 0) return false;
    const std::int32_t layer = currentLayer(), mode = routeMode(), width = clearanceClass();
    std::int32_t first = -1;
    for (int index = 0; index < steps; ++index) {
        Snapshot::RouteStep step;
        if (!snapshot.nextStep(cell, layer, mode, step, width)) return false;
        if (step.leap || step.layer != layer) return true;
        if (index == 0) {
            first = step.direction;
        } else {
            const int apart = std::abs(step.direction - first) % 8;
            if (std::min(apart, 8 - apart) > 1) return true;
        }
        cell = step.cell;
    }
    return false;
}

bool KRClassicAIController::claimVisionSteering(double now)
{
    double last = s_lastVisionSteeringTime.load();
    while (now - last >= kVisionInterval) {
        if (s_lastVisionSteeringTime.compare_exchange_weak(last, now)) return true;
    }
    return false;
}

void KRClassicAIController::applyVisionSteering(float)
{
    if (!s_pathfindingService || !escaping) return;
    if (phase == AIPhase::DIE || phase == AIPhase::EAT || phase == AIPhase::SLEEP || phase == AIPhase::IDLE) return;
    if (!claimVisionSteering(krClockSeconds())) return;
    const float tile = tileLength();
    const float range = config.vision * tile, height = 20.0f * config.scale;
    const float side = std::max(8.0f * config.scale, 4.0f);
    const auto cone = [&](float heading) {
        return s_pathfindingService->checkVisionCone(position, heading, kConeHalfWidth, range, height, side);
    };
    if (const auto steered = visionSteeredHeading(alpha, tgalpha, tile, cone)) tgalpha = *steered;
}

std::optional<float> KRClassicAIController::visionSteeredHeading(float alpha, float wanted, float tile,
                                                                 const std::function<VisionCone(float)>& cone)
{
    const VisionCone straight = cone(alpha);
    const float clearAhead = straight.minClear;
    if (clearAhead >= 2.0f * tile && !straight.anyBlocked) return std::nullopt;
    struct Best {
        float minClear, meanClear, heading;
    } best{clearAhead, straight.averageClear, alpha};
    const float first = KRHeading::wrapSigned(wanted - alpha) >= 0.0f ? 1.0f : -1.0f;
    for (int step = 1; step <= kConeSteps && best.minClear < 2.0f * tile; ++step) {
        for (const float sign : {first, -first}) {
            if (best.minClear >= 2.0f * tile) break;
            const VisionCone tried = cone(alpha + sign * float(step) * kConeStep);
            if (tried.minClear > best.minClear || (tried.minClear == best.minClear && tried.averageClear > best.meanClear))
                best = {tried.minClear, tried.averageClear, tried.bestHeading};
        }
    }
    if (!(best.minClear > clearAhead + 0.25f * tile)) return std::nullopt;
    const float factor = clearAhead < tile ? 1.0f : std::clamp(1.0f - clearAhead / (2.0f * tile), 0.5f, 1.0f);
    const float heading = KRHeading::wrap(best.heading);
    return KRHeading::wrap(wanted + KRHeading::wrapSigned(heading - wanted) * factor);
}

void KRClassicAIController::traceSurfaceRoute(double now)
{
    if (!walkableDebug() && !surfaceSnapshot->debug) return;
    const bool close = onSurface || surfaceHoldFrames >= 1;
    if (now - routeLogTime < (close ? 0.2 : 1.0)) return;
    routeLogTime = now;
    const Snapshot& snapshot = *surfaceSnapshot;
    const std::int32_t mode = routeMode(), width = clearanceClass(), layer = currentLayer();
    glm::vec2 direction{0.0f};
    const bool routed = snapshot.routeDirection(position.x, position.z, layer, direction, 2, mode, width);
    const Ground ahead = resolveGround(position.x + lookDirection.x * 8.0f, position.z + lookDirection.y * 8.0f);
    const std::int32_t cell = snapshot.cellIndexAt(position.x, position.z);
    const float feet = position.y - config.heightOffset;
    const float off = KRHeading::folded(tgalpha - alpha);
    std::ostringstream line;
    line << "[WalkableRoute] " << config.name << " at (" << position.x << ", " << position.y << ", " << position.z
         << ") layer " << (onSurface ? "deck" : "ground") << layer << " goal "
         << (snapshot.goalOnSurface ? "deck" : "ground") << snapshot.goalLayer << " routed=" << routed << " dir=("
         << direction.x << ", " << direction.y << ") escaping=" << escaping << " phase=" << static_cast<int>(phase)
         << " water=" << inDeepWater << " aboveReach=" << feetBelowHunterReach() << " ahead=" << ahead.status << "@"
         << ahead.height << " tgalpha=" << tgalpha << " alpha=" << alpha << " off=" << off << " vspd=" << speed
         << " noway=" << noWayCount << " block=" << blockReason << " zig=" << zigzagApplied
         << " room=" << hasZigzagRoom() << " walk=" << routeChangesLayerWithin(4) << " jumper=" << canHop()
         << " mode=" << mode << " bodyW=" << body.width << " cls=" << width << " hop=" << hopActive
         << " beyond=" << beyondReach << " foot=" << resolveGround(position.x, position.z).status
         << " grace=" << surfaceHoldFrames << " terr=" << (map ? map->getHeightAtWorldPosition(position) : 0.0f)
         << " under=" << snapshot.surfaceNear(position.x, position.z, feet, 1e9f, 1.0f) << " floors=["
         << snapshot.surfaceHeight(cell, 1) << "," << snapshot.surfaceHeight(cell, 2) << ","
         << snapshot.surfaceHeight(cell, 3) << "] look=(" << lookDirection.x << "," << lookDirection.y << ") route:"
         << describeRoute() << "\n";
    std::cout << line.str();
}

std::string KRClassicAIController::describeRoute() const
{
    const Snapshot& snapshot = *surfaceSnapshot;
    std::int32_t cell = snapshot.cellIndexAt(position.x, position.z);
    std::int32_t layer = currentLayer();
    const std::int32_t mode = routeMode(), width = clearanceClass();
    std::ostringstream text;
    for (int index = 0; index < 24 && cell >= 0; ++index) {
        Snapshot::RouteStep step;
        if (!snapshot.nextStep(cell, layer, mode, step, width)) break;
        const glm::vec2 centre = snapshot.cellCentre(step.cell);
        text << " (" << centre.x << "," << centre.y << (step.onSurface ? " D" : " G");
        if (step.layer >= 2) text << step.layer;
        if (step.leap) text << (step.stride == 4 ? "C" : "J");
        text << "@" << snapshot.nodeHeight(step.cell, step.layer) << ")";
        cell = step.cell;
        layer = step.layer;
    }
    return text.str();
}
