// Player tracking and sight: the players handed in each frame, the one the creature attends to,
// and whether it notices that player by sight or by smell. Noticing moves a passive creature to
// DETECT_TRIGGER, tells the scripts and the pack, and arms its afraid timer.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureStageTimer.h"
#include "ai/KRGameHelpers.h"
#include "ai/KRHeading.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "world/KRSenseOcclusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kNoPlayerDistanceSq = 3.4028235e38f;
constexpr float kNoPlayerTiles = 1000.0f;
constexpr float kFullTrackingTiles = 20.0f;
constexpr float kSightThreshold = 0.3f;
constexpr float kDawnThresholdScale = 1.43f;
constexpr float kEyeRaise = 20.0f;
constexpr float kStillSpeed = 5.0f;
constexpr double kStillBonusAfter = 60.0;
constexpr float kStillBonus = 0.25f;
constexpr double kSenseRepeatSeconds = 1.0;
constexpr double kLatchClearSeconds = 2.0;
constexpr double kLeaderAlertSeconds = 1.0;
constexpr float kNearestPointTiles = 3.0f;
constexpr std::int32_t kUnreachableAfraidMs = 3000;

float groundDistanceSquared(const glm::vec3& a, const glm::vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool chasesHunters(BehaviorType type)
{
    return type == BehaviorType::AGGRESSIVE_PREDATOR || type == BehaviorType::APEX_PREDATOR;
}

} // namespace

const KRSenseOcclusion* KRClassicAIController::s_senseOcclusion = nullptr;

float KRClassicAIController::tileLength() const
{
    return map ? map->getTileLength() : 16.0f;
}

int KRClassicAIController::getDetectionUpdateInterval(float tiles)
{
    return tiles <= 20.0f ? 1 : tiles <= 40.0f ? 3 : tiles <= 60.0f ? 6 : 10;
}

bool KRClassicAIController::shouldRunFullDetection(float tiles) const
{
    const auto interval = static_cast<std::uint64_t>(getDetectionUpdateInterval(tiles));
    return (uniqueId % interval + frameCounter) % interval == 0;
}

void KRClassicAIController::measurePlayerCover(std::vector<PlayerInfo>& players, const V2MapFile* map,
                                               const V2MapRscFile* resources, const KRFoliageSpreadService* foliage)
{
    for (PlayerInfo& player : players) {
        player.coverFactor = KRGameHelpers::calculatePlayerCoverFactorImpl(player.position, map, resources, foliage);
    }
}

void KRClassicAIController::updateAllPlayerPositions(const std::vector<PlayerInfo>& given, double now)
{
    KRCreatureStageTimer timer(s_profile, KRCreatureStageCounters::PlayerPos);
    if (dead && config.weight >= 3.0f && speed >= 1.5f) slidePlayers = given;
    std::vector<PlayerInfo> list;
    list.reserve(given.size());
    for (const PlayerInfo& player : given) {
        if (alliedToHunters && !player.isHunter) continue;
        list.push_back(player);
        if (config.waterMinDepth > 0.0f && map && !isInWater(player.position, player.eyeHeight)) {
            list.back().ignored = true;
        }
    }
    if (list.empty()) return;
    players = std::move(list);

    const bool tracksEveryFrame = missionDriven || state != AIState::PASSIVE || feeding || afraidTimeMs > 0 ||
                                  nearestPlayerTiles <= kFullTrackingTiles;
    if (!tracksEveryFrame && !shouldRunFullDetection(nearestPlayerTiles)) return;

    const PlayerInfo* nearest = nullptr;
    float nearestSq = kNoPlayerDistanceSq;
    for (const PlayerInfo& player : players) {
        if (!player.alive || player.ignored) continue;
        const float distanceSq = groundDistanceSquared(player.position, position);
        if (!nearest || distanceSq < nearestSq) {
            nearest = &player;
            nearestSq = distanceSq;
        }
    }
    if (!nearest) {
        const bool threatened = proximity.threatNearby;
        if (!threatened && (state > AIState::PASSIVE || afraidTimeMs >= 1) && !feeding && phase != AIPhase::EAT) {
            state = AIState::PASSIVE;
            afraidTimeMs = 0;
            phase = AIPhase::WALK;
            fleeHold = false;
            SetNewTargetPlace(config.targetPlaceRadius);
        }
        nearestPlayerDistanceSq = kNoPlayerDistanceSq;
        nearestPlayerTiles = kNoPlayerTiles;
        if (state == AIState::ACTIVE && !threatened) {
            state = AIState::PASSIVE;
            afraidTimeMs = 0;
            phase = AIPhase::WALK;
        }
        return;
    }

    const auto listedAlive = [this](std::uint8_t id) -> const PlayerInfo* {
        for (const PlayerInfo& player : players) {
            if (player.id == id && player.alive && !player.ignored) return &player;
        }
        return nullptr;
    };
    const PlayerInfo* target = nearest;
    if (state != AIState::PASSIVE && targetPlayerId != nearest->id) {
        const PlayerInfo* old = listedAlive(targetPlayerId);
        if (old && !(nearestSq <= 0.5f * groundDistanceSquared(old->position, position))) target = old;
    }
    targetPlayerId = target->id;
    nearestPlayerDistanceSq = nearestSq;
    nearestPlayerTiles = std::sqrt(nearestSq) / tileLength();

    if (missionDriven && !dead && !feeding && phase != AIPhase::EAT) {
        if (state == AIState::PASSIVE) state = AIState::ACTIVE;
        afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(config.afraidDuration * 1000.0f));
        afraid = false;
        playerGone = false;
    }
    playerEyeHeight = target->eyeHeight;
    updatePlayerPosition(target->position, now, target->unreachable, target->ignored, target->speed,
                         target->smellReduction, target->visibilityReduction, target->eliminatesStationaryDetection);
    playerCrouched = target->crouched;
    playerCover = target->coverFactor;
}

void KRClassicAIController::updatePlayerPosition(const glm::vec3& where, double now, bool unreachable, bool ignored,
                                                 float moving, float smellCover, float visibilityCover,
                                                 bool stationaryHidden)
{
    threatPosition = where;
    playerPosition = where;
    playerUpdateTime = now;
    playerSpeed = moving;
    smellReduction = smellCover;
    visibilityReduction = visibilityCover;
    eliminatesStationaryDetection = stationaryHidden;
    if (ignored || phase == AIPhase::EAT) return;

    if (unreachable && chasesHunters(behaviorType)) {
        if (state > AIState::PASSIVE || afraidTimeMs >= 1) {
            state = AIState::PASSIVE;
            phase = AIPhase::RUN;
            fleeHold = false;
            aimFlee(where, config.targetPlaceRadius);
            afraidTimeMs = kUnreachableAfraidMs;
            reportToDebugWindow("Player in unreachable area - fleeing!");
        }
        return;
    }

    bool bySmell = false;
    const bool noticed = noticesPlayer(where, bySmell);
    if (noticed && packId >= 0) {
        KRPackManager::instance().reportMemberDetection(uniqueId, std::sqrt(groundDistanceSquared(where, position)), where,
                                                        targetPlayerId);
    }
    bool packAlerted = false;
    if (!noticed && packId >= 0 && packSlot == 0) {
        if (const auto shared = KRPackManager::instance().sharedDetection(static_cast<std::uint32_t>(packId), now)) {
            threatPosition = shared->position;
            packAlerted = true;
        }
    }
    if (!noticed && !packAlerted) {
        followLightLure(now);
        if (senseLatch && now - lastSenseTime >= kLatchClearSeconds) senseLatch = false;
        return;
    }
    if (noticed && state == AIState::PASSIVE && followerDefersToLeader(now)) {
        noteScriptSensed(bySmell ? "smell" : "sight", targetPlayerId, where, now);
        return;
    }
    if (noticed) {
        noteScriptSensed(bySmell ? "smell" : "sight", targetPlayerId, where, now);
    } else if (senseLatch && now - lastSenseTime >= kLatchClearSeconds) {
        senseLatch = false;
    }
    reactToNotice(noticed, bySmell, packAlerted);
    if (config.dangerous) afraid = false;
    raiseAfraidTimerForThreat();
}

void KRClassicAIController::reactToNotice(bool noticed, bool bySmell, bool packAlerted)
{
    if (state == AIState::DETECT_TRIGGER) {
        if (smellDetected && noticed && !bySmell) smellDetected = false;
        return;
    }
    if (state != AIState::PASSIVE) return;
    state = AIState::DETECT_TRIGGER;
    if (packAlerted) lastSenseName = "pack";
    noteScriptEvent(1, lastSenseName, "alert", targetPlayerId, threatPosition);
    if (bySmell) smellDetected = true;
    reportToDebugWindow(packAlerted ? "Pack member detected player! Leader alerted"
                        : bySmell  ? "Player smelled! Entering active state"
                                   : "Player detected! Entering active state");
}

void KRClassicAIController::raiseAfraidTimerForThreat()
{
    const float tiles = std::sqrt(groundDistanceSquared(threatPosition, position)) / tileLength();
    const float reach = std::max((config.vision * 0.5f + 32.0f) * std::max(0.25f, aiSensitivity), 1.0f);
    const float closeness = std::min(tiles / reach, 1.0f) + 0.1f;
    afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(config.afraidDuration / closeness * 1000.0f));
}

bool KRClassicAIController::noticesPlayer(const glm::vec3& where, bool& bySmell)
{
    KRCreatureStageTimer timer(s_profile, KRCreatureStageCounters::Detection);
    bySmell = false;
    if (dead) return false;
    const float tiles = std::sqrt(groundDistanceSquared(where, position)) / tileLength();
    if (config.waterMinDepth > 0.0f && config.chargeDistance >= 0.0f && tiles <= config.chargeDistance) {
        for (const PlayerInfo& player : players) {
            if (player.id == targetPlayerId && player.alive && !player.ignored) return true;
        }
    }
    if (shouldRunFullDetection(tiles)) {
        cachedVisibility = calculatePlayerVisibility(where, playerSpeed, playerUpdateTime);
        cachedSmell = calculatePlayerSmellIntensity(where);
        lastDetectionTime = playerUpdateTime;
    }
    lastSmellIntensity = cachedSmell;
    float sightThreshold = kSightThreshold;
    float smellThreshold = config.smellDetectionThreshold;
    if (config.isDawn) {
        const KRTimeOfDayOverrides::Authored& authored = timeOfDay.authored();
        if (!authored.vision) sightThreshold = std::min(sightThreshold * kDawnThresholdScale, 1.0f);
        if (!authored.smell) smellThreshold = std::min(smellThreshold * kDawnThresholdScale, 1.0f);
    }
    if (cachedVisibility >= sightThreshold) return true;
    if (cachedSmell >= smellThreshold && cachedSmell > 0.0f) {
        bySmell = true;
        return true;
    }
    return false;
}

float KRClassicAIController::calculatePlayerVisibility(const glm::vec3& where, float moving, double now)
{
    if (!map) return 1.0f;
    const float distance = glm::length(where - position) / tileLength();
    const float range = config.vision * aiSensitivity;
    const auto unseen = [this]() {
        exposureSeconds = 0.0;
        return 0.0f;
    };
    if (distance > range || !isInFieldOfView(where)) return unseen();
    const bool lineOfSightSwitch = config.sightTuning.flags[0];
    if (lineOfSightSwitch ? !hasLineOfSight(where)
                          : s_senseOcclusion && s_senseOcclusion->blocksSight(eyePosition(), where)) {
        return unseen();
    }
    const float motion = 0.15f + 0.85f * std::clamp(moving / referenceSpeed, 0.0f, 1.0f);
    float visibility = (1.0f - 0.5f * distance / range) * motion;
    if (config.sightTuning.flags[1]) visibility *= 1.0f - 0.6f * playerCover;
    if (visibilityReduction > 0.0f) visibility *= 1.0f - visibilityReduction;
    if (playerCrouched) visibility *= playerCover > 0.0f ? 0.75f : 0.85f;
    updateStationaryExposure(now, true, moving);
    const bool hiddenStill = playerCover > 0.0f && eliminatesStationaryDetection;
    if (moving < kStillSpeed && !hiddenStill && exposureSeconds > kStillBonusAfter) {
        visibility += kStillBonus * static_cast<float>(std::min(1.0, (exposureSeconds - kStillBonusAfter) / 60.0));
    }
    return std::clamp(visibility, 0.0f, 1.0f);
}

void KRClassicAIController::updateStationaryExposure(double now, bool inSight, float moving)
{
    if (!inSight || moving >= kStillSpeed) {
        exposureSeconds = 0.0;
    } else if (exposureStamp > 0.0) {
        exposureSeconds += now - exposureStamp;
    }
    exposureStamp = now;
}

glm::vec3 KRClassicAIController::eyePosition() const
{
    return position + glm::vec3(0.0f, config.heightOffset + kEyeRaise, 0.0f);
}

bool KRClassicAIController::isInFieldOfView(const glm::vec3& where) const
{
    const glm::vec2 toward{where.x - position.x, where.z - position.z};
    const float length = glm::length(toward);
    if (length <= 0.0f) return true;
    const float cosine = glm::dot(toward / length, lookDirection) / std::max(glm::length(lookDirection), 1e-6f);
    return cosine >= std::cos(config.fieldOfViewDeg * 0.5f * KRHeading::kDegree);
}

bool KRClassicAIController::hasLineOfSight(const glm::vec3& where) const
{
    if (!map) return true;
    const glm::vec3 eye = eyePosition();
    const float distance = glm::length(where - eye);
    if (distance < 0.001f) return true;
    const int samples = std::clamp(static_cast<int>(distance / tileLength()), 5, 30);
    for (int i = 1; i < samples; ++i) {
        const glm::vec3 point = eye + (where - eye) * (static_cast<float>(i) / static_cast<float>(samples));
        if (map->getInterpolatedGroundHeight(point.x, point.z) > point.y) return false;
    }
    return !(s_senseOcclusion && s_senseOcclusion->blocksSight(eye, where));
}

bool KRClassicAIController::followerDefersToLeader(double now) const
{
    if (packId < 0 || packSlot <= 0 || packScripted) return false;
    const Pack* pack = KRPackManager::instance().getPack(static_cast<std::uint32_t>(packId));
    return pack && pack->leaderState != static_cast<std::int32_t>(AIState::PASSIVE) &&
           now - pack->leaderUpdatedAt <= kLeaderAlertSeconds;
}

void KRClassicAIController::noteScriptSensed(const std::string& senseName, std::uint8_t playerId,
                                             const glm::vec3& where, double now)
{
    const bool changed = senseName != lastSenseName;
    const bool due = changed ? !senseLatch || now - lastSenseEventTime >= kSenseRepeatSeconds : !senseLatch;
    if (due) {
        noteScriptEvent(0, senseName, "", playerId, where);
        lastSenseEventTime = now;
    }
    senseLatch = true;
    lastSenseTime = now;
    lastSenseName = senseName;
}

std::uint8_t KRClassicAIController::playerNearest(const glm::vec3& point) const
{
    const float reach = kNearestPointTiles * 16.0f;
    float bestSq = reach * reach;
    std::uint8_t best = 255;
    bool found = false;
    for (const PlayerInfo& player : players) {
        const float distanceSq = groundDistanceSquared(player.position, point);
        if (distanceSq <= bestSq && (!found || distanceSq < bestSq)) {
            best = player.id;
            bestSq = distanceSq;
            found = true;
        }
    }
    return best;
}
