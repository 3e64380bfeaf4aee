// The senses beyond sight: hearing the audio alerts (gunshots, footsteps, running), smelling the
// attended player with the wind, and noticing lights. Each runs on the creature's AI worker and
// writes only the creature's own fields.
#include "ai/KRClassicAIController.h"

#include "ai/AudioAlertManager.h"
#include "ai/KRHeading.h"
#include "ai/KRLightSense.h"
#include "ai/KRPackManager.h"
#include "legacy/assets/V2MapFile.h"
#include "world/KRSenseOcclusion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace {

constexpr float kAlertRaise = 8.0f;
constexpr float kWallFactor = 1.5f;
constexpr int kMostWalls = 8;
constexpr float kHearingReferenceTiles = 40.0f;
constexpr float kDangerousHearsTiles = 4.0f;
constexpr float kHarmlessHearsTiles = 3.0f;
constexpr std::int32_t kFearResponseMs = 6000;
constexpr float kCommittedTiles = 40.0f;
constexpr double kGunshotHoldSeconds = 2.0;
constexpr float kNoseRaise = 15.0f;
constexpr float kScentRaise = 5.0f;
constexpr float kLureSeconds = 3.0f;
constexpr float kSmallestLightReach = 4.0f;
constexpr double kBoredSeconds = 3.0;

std::string withDecimals(float value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    return text;
}

bool alreadyHeard(const std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    return std::binary_search(ids.begin(), ids.end(), id);
}

void rememberHeard(std::vector<std::uint64_t>& ids, std::uint64_t id)
{
    ids.insert(std::lower_bound(ids.begin(), ids.end(), id), id);
}

} // namespace

void KRClassicAIController::ThinkAudioAlerts(double now)
{
    if (dead || !audioAlerts) return;
    forgetExpiredAlerts(now);
    for (const AudioAlert& alert : audioAlerts->alerts()) {
        if (!alert.aliveAt(now) || alreadyHeard(heardAlerts, alert.id)) continue;
        float distance = glm::length(position - alert.position);
        if (s_senseOcclusion) {
            const glm::vec3 ear = position + glm::vec3(0.0f, config.heightOffset + 20.0f, 0.0f);
            const int walls = std::min(s_senseOcclusion->wallsBetween(alert.position + glm::vec3(0.0f, kAlertRaise, 0.0f), ear),
                                       kMostWalls);
            distance *= std::pow(kWallFactor, static_cast<float>(std::max(walls, 0)));
        }
        const float tiles = distance / tileLength();
        if (alert.type == AudioAlertType::Footstep || alert.type == AudioAlertType::Running) {
            if (distance > std::min(config.hearingRange * tileLength(), alert.radius)) continue;
            rememberHeard(heardAlerts, alert.id);
            if (state == AIState::PASSIVE) hearMovement(alert, tiles, now);
        } else if (alert.type == AudioAlertType::Gunshot) {
            if (distance > config.hearingRange / kHearingReferenceTiles * alert.radius) continue;
            hearGunshot(alert, tiles, now);
            return;
        }
    }
}

void KRClassicAIController::forgetExpiredAlerts(double now)
{
    const std::vector<AudioAlert>& alerts = audioAlerts->alerts();
    std::erase_if(heardAlerts, [&](std::uint64_t id) {
        const auto live = std::find_if(alerts.begin(), alerts.end(), [id](const AudioAlert& alert) { return alert.id == id; });
        return live == alerts.end() || !live->aliveAt(now);
    });
}

void KRClassicAIController::hearMovement(const AudioAlert& alert, float tiles, double now)
{
    const bool running = alert.type == AudioAlertType::Running;
    const std::uint8_t source = playerNearest(alert.position);
    noteScriptSensed("sound", source, alert.position, now);
    std::string response = "ignore";
    if (config.dangerous) {
        if (behaviorType == BehaviorType::APEX_PREDATOR) {
            state = AIState::DETECT_TRIGGER;
            smellDetected = false;
            threatPosition = alert.position;
            takeTarget(alert.position);
            response = "alert";
        } else if (running || tiles < kDangerousHearsTiles) {
            state = AIState::ACTIVE;
            afraidTimeMs = static_cast<std::int32_t>(config.afraidDuration * 1000.0f);
            threatPosition = alert.position;
            response = "attack";
        }
    } else if (running || tiles < kHarmlessHearsTiles) {
        triggerFearResponse(alert.position, kFearResponseMs);
        response = "fear";
    }
    noteScriptEvent(1, "sound", response, source, alert.position);
    reportToDebugWindow(std::string("Heard ") + (running ? "running" : "footsteps") + " at " + withDecimals(tiles, 6) +
                        " tiles");
}

void KRClassicAIController::hearGunshot(const AudioAlert& alert, float tiles, double now)
{
    rememberHeard(heardAlerts, alert.id);
    const std::uint8_t shooter = playerNearest(alert.position);
    noteScriptSensed("sound", shooter, alert.position, now);
    reportToDebugWindow("HEARD GUNSHOT! Distance: " + withDecimals(tiles, 1) + " tiles");
    const float audibleTiles = config.hearingRange / kHearingReferenceTiles * alert.radius / tileLength();
    const float fleeMs = (std::max(0.0f, audibleTiles - tiles) + config.afraidDuration) * 1000.0f;
    const auto raiseAfraid = [this, fleeMs]() {
        afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(fleeMs));
    };
    std::string response = "ignore";
    switch (behaviorType) {
    case BehaviorType::AGGRESSIVE_PREDATOR:
        response = reactToGunshotAsPredator(alert, tiles, fleeMs, now);
        break;
    case BehaviorType::APEX_PREDATOR:
        threatPosition = alert.position;
        if (state == AIState::PASSIVE) {
            state = AIState::DETECT_TRIGGER;
            smellDetected = false;
            takeTarget(alert.position);
            response = "alert";
        } else {
            response = state == AIState::DETECT_TRIGGER ? "alert" : "attack";
        }
        break;
    case BehaviorType::DEFENSIVE_CHARGER:
    case BehaviorType::PURE_HERBIVORE:
        state = AIState::ACTIVE;
        raiseAfraid();
        fleeFromGunshot(alert, now);
        response = "fear";
        break;
    case BehaviorType::FLYING_AMBIENT:
        if (state == AIState::PASSIVE) {
            state = AIState::ACTIVE;
            afraidTimeMs = static_cast<std::int32_t>(config.afraidDuration * 500.0f);
        }
        response = "alert";
        break;
    default:
        break;
    }
    noteScriptEvent(1, "sound", response, shooter, alert.position);
}

std::string KRClassicAIController::reactToGunshotAsPredator(const AudioAlert& alert, float tiles, float fleeMs,
                                                             double now)
{
    const auto raiseAfraid = [this, fleeMs]() {
        afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(fleeMs));
    };
    const auto runFromIdle = [this]() {
        if (phase == AIPhase::IDLE) {
            phase = AIPhase::RUN;
            phaseClip.clear();
        }
    };
    if (packScripted) {
        if (state != AIState::ACTIVE) takeTarget(alert.position);
        state = AIState::ACTIVE;
        raiseAfraid();
        afraid = false;
        notePackEvent(scripting::PackEvent::Kind::Gunshot, alert.position, 0.0f, false);
        runFromIdle();
        return "alert";
    }
    if (state == AIState::ACTIVE && !afraid && config.dangerous && tiles < kCommittedTiles) {
        raiseAfraid();
        reportToDebugWindow("Heard gunshot but committed to attack - ignoring");
        return "ignore";
    }
    state = AIState::ACTIVE;
    raiseAfraid();
    std::string response;
    if (attacksTowardGunshot(tiles, now)) {
        takeTarget(alert.position);
        afraid = false;
        reportToDebugWindow("Attacking toward gunshot!");
        response = "attack";
    } else {
        fleeFromGunshot(alert, now);
        response = "fear";
    }
    runFromIdle();
    return response;
}

bool KRClassicAIController::attacksTowardGunshot(float tiles, double now)
{
    if (!config.dangerous) return false;
    if (missionDriven) return true;
    float reach = config.chaseMaxDist / tileLength();
    float considered = tiles;
    if (packId >= 0 && packSlot == 0) {
        if (const auto shared = KRPackManager::instance().sharedDetection(static_cast<std::uint32_t>(packId),
                                                                          now)) {
            considered = std::min(considered, shared->distance / tileLength());
        }
    }
    if (considered > reach) return config.approachOnDistantShot;
    const float a = aiAggression;
    const float nearness = 1.0f - considered / reach;
    float chance = 0.0f;
    if (!config.isNight || timeOfDay.authored().aggression) {
        chance = std::max(a * a * config.aggression * nearness, a * config.minAttackChance);
    } else {
        const float base = std::max(a * nearness * std::min(1.0f, 2.0f * config.aggression * a), a * config.minAttackChance);
        chance = base + (1.0f - base) * 0.6f;
    }
    return static_cast<float>(random.between(0, 127)) / 128.0f < chance;
}

void KRClassicAIController::fleeFromGunshot(const AudioAlert& alert, double now)
{
    threatPosition = alert.position;
    shotPanic.heard(now, alert.position.x - position.x, alert.position.z - position.z);
    if (!shotPanic.panicked) holdFlee(alert.position, config.targetPlaceRadius, kGunshotHoldSeconds);
    afraid = true;
    if (phase == AIPhase::IDLE) {
        phase = AIPhase::RUN;
        phaseClip.clear();
    }
    reportToDebugWindow("Fleeing from gunshot!");
}

float KRClassicAIController::calculatePlayerSmellIntensity(const glm::vec3& where) const
{
    if (!config.useSmellDetection || behaviorType == BehaviorType::FLYING_AMBIENT) return 0.0f;
    const glm::vec2 toward{where.x - position.x, where.z - position.z};
    const float length = glm::length(toward);
    const float tiles = length / tileLength();
    const glm::vec2 wind{std::sin(windAngle), std::cos(windAngle)};
    const float alignment = length > 0.0f ? glm::dot(toward / length, wind) : 0.0f;
    float range = config.smellBaseRange * aiSensitivity;
    if (alignment > 0.0f) {
        range *= 1.0f + alignment * windStrength * config.smellWindMultiplier;
    } else {
        range += std::fabs(alignment) * windStrength * (config.smellMinRange * aiSensitivity - range);
    }
    if (tiles > range || !hasScentPath(where)) return 0.0f;
    const float share = tiles / range;
    float intensity = std::clamp(1.0f - share * share, 0.0f, 1.0f);
    if (alignment > 0.5f) intensity *= 1.0f + (alignment - 0.5f) * 0.2f;
    if (smellReduction > 0.0f) intensity *= 1.0f - smellReduction;
    return std::clamp(intensity, 0.0f, 1.0f);
}

bool KRClassicAIController::hasScentPath(const glm::vec3& where) const
{
    if (!map) return true;
    const glm::vec3 from = where + glm::vec3(0.0f, kScentRaise, 0.0f);
    const glm::vec3 nose = position + glm::vec3(0.0f, config.heightOffset + kNoseRaise, 0.0f);
    const float length = glm::length(nose - from);
    if (length < 0.001f) return true;
    int samples = std::min(static_cast<int>(length / (2.0f * tileLength())), 15);
    if (samples < 4) samples = 3;
    for (int i = 1; i < samples; ++i) {
        const glm::vec3 point = from + (nose - from) * (static_cast<float>(i) / static_cast<float>(samples));
        if (map->getInterpolatedGroundHeight(point.x, point.z) > point.y + 2.0f * tileLength()) return false;
    }
    return true;
}

void KRClassicAIController::senseLight(const KRLightSense& light, double now)
{
    lightLevel = 0.0f;
    if (dead || !config.useLightDetection || light.lights().empty()) {
        lit = false;
        return;
    }
    if (phase == AIPhase::EAT) return;
    const glm::vec3 eye = eyePosition();
    const std::optional<KRLightStimulus> stimulus = light.at(eye, std::max(body.radius, kSmallestLightReach));
    const auto ownerIgnored = [this](const KRLightStimulus& seen) {
        return std::any_of(players.begin(), players.end(),
                           [&](const PlayerInfo& player) { return player.id == seen.ownerId && player.ignored; });
    };
    if (!stimulus || (s_senseOcclusion && s_senseOcclusion->blocksSight(stimulus->lightPosition, eye)) ||
        (alliedToHunters && !stimulus->ownerIsHunter) || ownerIgnored(*stimulus)) {
        lit = false;
        return;
    }
    if (!lit) lightJitter = static_cast<float>(random.uniform() * 2.0 - 1.0);
    const float scale = config.vision * aiSensitivity / 60.0f;
    const KRLightStimulus perceived =
        KRLightSense::meter(*stimulus, scale, isInFieldOfView(stimulus->lightPosition), lightJitter);
    lightLevel = perceived.intensity;
    if (lightLevel < config.lightDetectionThreshold) {
        lit = false;
        return;
    }
    const bool newlyLit = !lit;
    lit = true;
    lightLurePosition = perceived.lightPosition;
    lightLureUntil = now + kLureSeconds;
    if (newlyLit) noteScriptSensed("light", stimulus->ownerId, stimulus->lightPosition, now);
    if (state == AIState::PASSIVE) {
        state = AIState::DETECT_TRIGGER;
        smellDetected = false;
        noteScriptEvent(1, "light", "alert", stimulus->ownerId, stimulus->lightPosition);
        threatPosition = perceived.lightPosition;
        takeTarget(perceived.lightPosition);
        reportToDebugWindow("Sudden light! intensity " + withDecimals(lightLevel, 2) + " at " +
                            std::to_string(static_cast<int>(perceived.distance / tileLength())) + " tiles");
    } else if (newlyLit) {
        reportToDebugWindow("Lit by a torch while active");
    }
    afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(config.afraidDuration * 1000.0f));
}

void KRClassicAIController::followLightLure(double now)
{
    if (!(now < lightLureUntil)) return;
    threatPosition = lightLurePosition;
    if (!routingViaWaypoint) targetPlace = lightLurePosition;
}

bool KRClassicAIController::isBored(double now) const
{
    return tileX >= 0 && tileZ >= 0 && now - tileEnterTime >= kBoredSeconds;
}
