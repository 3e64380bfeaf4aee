// Target choice and body tilt: where a wandering creature goes next (clear, explorable, away from
// landings, not up cliffs), how its body pitches and rolls with the ground, and a stunned frame.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"
#include "ai/core/KRGaitTable.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"
#include "world/KRTrailMap.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kScoredCandidates = 24;
constexpr int kCheapCandidates = 8;
constexpr float kSteepestTarget = 40.0f;
constexpr float kContactTiltTiles = 20.0f;
// A creature bonded to a leader wanders within this many tiles of it, never closer than its
// collision radius and this many units.
constexpr float kLeaderLeashTiles = 8.0f;
constexpr float kLeaderClearance = 48.0f;
// Creatures with a debug window report their tilt on every this many-th tilt step among them.
constexpr std::uint32_t kTiltReportEvery = 60;
std::atomic<std::uint32_t> tiltSteps{0};
// How firmly an animated contact must be planted to count as down.
constexpr float kDownWeight = 0.55f;

struct TargetCandidate {
    glm::vec3 place{0.0f};
    float score = 0.0f;
    bool clear = false;
};

} // namespace

float KRClassicAIController::randomSpread(float range)
{
    return static_cast<float>(random.uniform() * 2.0 - 1.0) * range;
}

bool KRClassicAIController::targetBlocked(const glm::vec3& place)
{
    if (inLandingKeepOut(place) || CheckPlaceCollisionExcludingObjects(place, false, false)) return true;
    return body.radius > 0.0f && checkObjectCollision(place, body.radius);
}

void KRClassicAIController::SetNewTargetPlace(float range)
{
    const bool anchored = anchoredToLeader();
    const glm::vec3 centre = anchored ? leaderPosition : position;
    if (config.waterMinDepth > 0.0f) drawSwimDepthPreference();
    if (anchored) {
        range = std::min(range, kLeaderLeashTiles * (map ? map->getTileLength() : 16.0f));
        bondRetargetTime = lastProcessTime;
    } else if (followsFormation()) {
        takeTarget(formationTarget);
        return;
    }
    const float leaderClearance = config.collisionRadius + kLeaderClearance;
    const double now = krClockSeconds();
    std::vector<TargetCandidate> candidates;
    for (int attempt = 0; attempt < kScoredCandidates; ++attempt) {
        glm::vec3 place{centre.x + randomSpread(range), 0.0f, centre.z + randomSpread(range)};
        place.y = GetLandH(place.x, place.z);
        if (anchored && std::hypot(place.x - leaderPosition.x, place.z - leaderPosition.z) < leaderClearance) continue;
        if (targetBlocked(place) || !swimmerCanRoamTo(place)) continue;
        const bool flyer = behaviorType == BehaviorType::FLYING_AMBIENT;
        const float slope = map ? map->getInterpolatedSlopeAngle(place.x, place.z) : 0.0f;
        if (!flyer && slope > kSteepestTarget) continue;
        float score = getExplorationScore(place, now);
        if (!flyer && slope > 20.0f) score -= 0.5f * (slope - 20.0f) / 20.0f;
        candidates.push_back({place, score, isPathClear(position, place, 30)});
    }
    if (!candidates.empty()) {
        std::stable_sort(candidates.begin(), candidates.end(), [](const TargetCandidate& a, const TargetCandidate& b) {
            return a.clear != b.clear ? a.clear : a.score > b.score;
        });
        const auto pool = std::min<std::int64_t>(static_cast<std::int64_t>(candidates.size()), 3);
        takeTarget(candidates[static_cast<std::size_t>(random.between(0, pool - 1))].place);
        blockedChecks = 0;
        return;
    }
    for (int attempt = 0; attempt < kCheapCandidates; ++attempt) {
        glm::vec3 place{position.x + randomSpread(range), 0.0f, position.z + randomSpread(range)};
        place.y = GetLandH(place.x, place.z);
        if (targetBlocked(place)) continue;
        takeTarget(place);
        blockedChecks = 0;
        return;
    }
    glm::vec3 step{position.x + 0.1f * randomSpread(range), position.y, position.z + 0.1f * randomSpread(range)};
    const bool stepBlocked = CheckPlaceCollisionExcludingObjects(step, false, false) ||
                             (body.radius > 0.0f && checkObjectCollision(step, body.radius));
    takeTarget(stepBlocked ? position : step);
}

void KRClassicAIController::drawSwimDepthPreference()
{
    swimDepthPreference = static_cast<float>(random.between(0, 999)) / 999.0f;
}

void KRClassicAIController::takeTarget(const glm::vec3& place)
{
    targetPlace = place;
    routeGoal = place;
    routingViaWaypoint = false;
}

glm::vec2 KRClassicAIController::tiltSampleDistances() const
{
    const float tile = map ? map->getTileLength() : 16.0f;
    if (!geometry) return {tile, tile};
    const auto bounds = geometry->GetRestPoseBounds();
    const float size = config.scale / 16.0f;
    float halfLength = size * (bounds.second.z - bounds.first.z) / 2.0f;
    if (nearestPlayerTiles <= kContactTiltTiles) {
        const float height = size * (bounds.second.y - bounds.first.y);
        halfLength = std::sqrt(halfLength * halfLength + height * height);
    }
    const float side = size * (bounds.second.x - bounds.first.x) / 2.0f;
    return {std::clamp(halfLength, tile / 4.0f, 3.0f * tile), std::clamp(side, tile / 4.0f, 3.0f * tile)};
}

void KRClassicAIController::ThinkY_Beta_Gamma(double dt)
{
    const float tile = map ? map->getTileLength() : 16.0f;
    const glm::vec2 reach = tiltSampleDistances();
    if (!contactProbesBuilt) computeGroundContactProbes();
    float pitchTarget = 0.0f;
    float rollTarget = 0.0f;
    contactHeightInUse = false;
    if (nearestPlayerTiles <= kContactTiltTiles && contactProbes.size() > 2) {
        const Orientation fit = computeContactBasedOrientation(alpha);
        if (fit.pitch != 0.0f || fit.roll != 0.0f || fit.height != 0.0f) {
            contactHeight = fit.height + config.heightOffset;
            contactHeightInUse = true;
            pitchTarget = fit.pitch;
            rollTarget = fit.roll;
        }
    }
    leaveFootprints(dt);
    if (!contactHeightInUse && map) {
        const glm::vec2 tilt = map->getTerrainPitchRoll(position.x, position.z, {lookDirection.x, 0.0f, lookDirection.y},
                                                        reach.x, reach.y);
        pitchTarget = tilt.x;
        rollTarget = tilt.y;
    }
    if (config.DEBUG) sampleTiltForDebugging(pitchTarget, rollTarget);
    const auto seconds = static_cast<float>(dt);
    pitchTarget = std::clamp(pitchTarget, -config.maxPitch, config.maxPitch);
    const float heaviness = std::max(std::max(reach.x, reach.y) / tile, 1.0f) * std::max(config.weight, 1.0f);
    beta = KRHeading::approach(beta, pitchTarget, seconds * 1000.0f / (heaviness * 800.0f));
    rollTarget += turnRate / (phase == AIPhase::WALK ? 12.0f : 8.0f);
    rollTarget = std::clamp(rollTarget, -config.maxRoll, config.maxRoll);
    gamma = KRHeading::approach(gamma, rollTarget, seconds * 1000.0f / (heaviness * 2048.0f));
    if (debugWindow.attached()) reportTilt();
}

void KRClassicAIController::sampleTiltForDebugging(float pitchTarget, float rollTarget)
{
    const float tile = map ? map->getTileLength() : 16.0f;
    const glm::vec2 ahead = lookDirection * (tile * config.tiltProbeLength);
    const glm::vec2 side = glm::vec2(std::cos(alpha), -std::sin(alpha)) * (tile * config.tiltProbeWidth);
    tiltSamples = {GetLandH(position.x + ahead.x, position.z + ahead.y), GetLandH(position.x - ahead.x, position.z - ahead.y),
                   GetLandH(position.x + side.x, position.z + side.y), GetLandH(position.x - side.x, position.z - side.y),
                   pitchTarget, rollTarget};
}

void KRClassicAIController::reportTilt() const
{
    if ((tiltSteps.fetch_add(1, std::memory_order_relaxed) + 1) % kTiltReportEvery != 0) return;
    const float degrees = 180.0f / std::numbers::pi_v<float>;
    reportToDebugWindow("Terrain: pitch=" + std::to_string(beta * degrees) + "° roll=" +
                        std::to_string(gamma * degrees) + "°" + (contactHeightInUse ? " [contact]" : " [normal]") +
                        " probes=" + std::to_string(contactProbes.size()));
}

TrailStampType KRClassicAIController::footprintType(bool dragsBelly) const
{
    const bool running = phase == AIPhase::RUN;
    if (dragsBelly) return TrailStampType::Drag;
    if (config.weight >= 4.0f) return running ? TrailStampType::HeavyRun : TrailStampType::Run;
    if (config.weight >= 1.5f) return running ? TrailStampType::Run : TrailStampType::Walk;
    return TrailStampType::Light;
}

void KRClassicAIController::leaveFootprints(double dt)
{
    const bool walking = phase == AIPhase::RUN || phase == AIPhase::WALK;
    if (!s_trailMap || !(speed > 0.1f) || !walking) {
        contactDown.clear();
        return;
    }
    const KRGaitContactTracker& contacts = updateAnimatedContacts();
    if (!hasGroundContact()) {
        contactDown.clear();
        return;
    }
    const KRGaitTable* table = gaitTracker.table();
    const bool dragsBelly = table ? table->isBellyDragger(currentAnimation) : contactProbes.size() > 4;
    const float strength = getContactIntensity();
    if (contacts.valid() && !contacts.contactPositions().empty()) {
        stampAnimatedContacts(dragsBelly, strength);
        return;
    }
    contactDown.clear();
    stampProbes(dt, dragsBelly, strength);
}

void KRClassicAIController::stampProbes(double dt, bool dragsBelly, float strength)
{
    const float size = config.scale / 16.0f;
    if (!dragsBelly) {
        footprintStride += speed * static_cast<float>(dt) * config.scale * 16.0f;
        float reach = 0.0f;
        for (const ContactProbe& probe : contactProbes) reach = std::max(reach, std::fabs(probe.z));
        if (footprintStride < std::max(reach * size, 1.5f)) return;
        footprintStride = 0.0f;
    }
    const TrailStampType type = footprintType(dragsBelly);
    const float cosine = std::cos(alpha);
    const float sine = std::sin(alpha);
    for (const ContactProbe& probe : contactProbes) {
        const float x = position.x + size * (probe.x * cosine + probe.z * sine);
        const float z = position.z + size * (-probe.x * sine + probe.z * cosine);
        s_trailMap->queueStamp(x, z, std::max(probe.radius * size, 0.3f), strength, type);
    }
}

// A contact is stamped as it comes down, or on the frame the gait table marks as its touchdown.
void KRClassicAIController::stampAnimatedContacts(bool dragsBelly, float strength)
{
    const std::vector<glm::vec3>& places = gaitTracker.contactPositions();
    const std::vector<float>& weights = gaitTracker.contactWeights();
    const std::vector<GaitContactSample>& samples = gaitTracker.samples();
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    currentClipPose(frameA, frameB, blend);
    const bool newFrame = frameA != contactFrame;
    contactFrame = frameA;
    contactDown.resize(places.size(), 0);
    const TrailStampType type = footprintType(dragsBelly);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const bool down = weights[i] >= kDownWeight;
        const std::vector<int>* touchdowns = gaitTracker.table()->contactFrames(currentAnimation, samples[i].cluster);
        const bool fresh = newFrame && touchdowns && std::binary_search(touchdowns->begin(), touchdowns->end(), frameA);
        if (down && (!contactDown[i] || fresh)) {
            s_trailMap->queueStamp(places[i].x, places[i].z, gaitTracker.contactRadii()[i], strength * weights[i], type);
        }
        contactDown[i] = down ? 1 : 0;
    }
}

void KRClassicAIController::holdStunned(double dt, float dtMs)
{
    phase = AIPhase::STUNNED;
    speed = 0.0f;
    tgalpha = alpha;
    const std::vector<std::string>& idle = config.idleAnims;
    setAnimation(!config.stunAnim.empty() ? config.stunAnim : !idle.empty() ? idle.front() : config.walkAnim, true);
    ProcessMovement(dt, dtMs);
    ThinkY_Beta_Gamma(dt);
}
