// The predator's attacks: the pounce from its distance window, the kill on contact (in water a
// kill without a meal, on land the eat or takedown phase), the end of a pounce or a meal, and the
// water predator's circling before it breaches.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureVoiceProfile.h"
#include "ai/KREngagementSnapshot.h"
#include "ai/KRHeading.h"
#include "audio/core/KRAudioSource.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "platform/KRClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

constexpr double kPounceInterval = 3.0;
constexpr float kPounceFacing = 0.52f;
constexpr double kImmobileContactInterval = 0.2;
constexpr double kPlainKillCooldown = 2.0;
constexpr double kPounceSeconds = 1.2;
constexpr double kMealSeconds = 1.5;
constexpr float kJumpVoiceReach = 300.0f;
constexpr float kSurfaceShare = 0.15f;
constexpr float kBreachWidth = 1.15f;
constexpr float kBreachAngle = 0.6f;

} // namespace

bool KRClassicAIController::mayCommitTo(std::uint8_t hunter) const
{
    return !engagement || engagement->mayCommit(uniqueId, hunter);
}

bool KRClassicAIController::atWaterSurface() const
{
    const float surface = waterSurfaceAt(position.x, position.z);
    if (!body.known || surface == -FLT_MAX) return false;
    return std::fabs(surface - (position.y + body.waterline)) <= kSurfaceShare * std::max(body.height, 1.0f);
}

void KRClassicAIController::tryPounce(double now, float toHunter)
{
    const bool breaches = config.waterMinDepth > 0.0f && hasClip(config.jumpAnim) && atWaterSurface();
    if ((inDeepWater && !breaches) || phase == AIPhase::JUMP || phase == AIPhase::EAT || holdsPackPosition()) return;
    const float facing = KRHeading::folded(headingToward(playerPosition) - alpha);
    const bool inWindow = config.scale * config.jumpMinDist < toHunter && toHunter < config.scale * config.jumpMaxDist;
    if (hunterAboveReach() || !mayCommitTo(targetPlayerId) || now - lastPounceTime < kPounceInterval || !inWindow ||
        !(facing < kPounceFacing)) {
        return;
    }
    phase = AIPhase::JUMP;
    lastPounceTime = now;
    animationStartTime = now;
    jumpOrigin = position;
    reportPounce(toHunter, breaches);
    voiceClipOnce(config.jumpAnim, CreatureVoice::JUMP, kJumpVoiceReach);
    std::ostringstream line;
    line << "JUMP ATTACK! dist=" << toHunter << " angle=" << facing / KRHeading::kDegree << "deg";
    reportToDebugWindow(line.str());
}

void KRClassicAIController::reportPounce(float toHunter, bool breaches) const
{
    if (std::getenv("KR_WALKABLE_DEBUG")) {
        std::cout << "[Pounce] " << config.name << " at (" << position.x << ", " << position.y << ", " << position.z
                  << ") dist=" << toHunter << " hunterEye=" << playerPosition.y + playerEyeHeight
                  << " eyeHeight=" << playerEyeHeight << " myFeet=" << position.y - config.heightOffset
                  << " hop=" << hopHeight() << " water=" << inDeepWater << "\n";
    }
    if (breaches) {
        std::cout << "[Breach] " << config.name << " launches: dist=" << toHunter
                  << " depth=" << waterSurfaceAt(position.x, position.z) - position.y << "\n";
    }
}

std::int32_t KRClassicAIController::clipDurationMs(const std::string& clip) const
{
    const auto animation = model && !clip.empty() ? model->findAnimation(clip) : nullptr;
    return animation ? animation->getDurationMs() : 0;
}

void KRClassicAIController::voiceClipOnce(const std::string& clip, CreatureVoice kind, float reach)
{
    if (!audioManager || clip.empty()) return;
    const std::shared_ptr<KRAudioSource> source = audio.voices().voice(clip);
    if (!source || source->isPlaying()) return;
    KRCreatureVoiceProfile::apply(*source, KRCreatureVoiceProfile::voice(kind, config.weight, reach));
    source->setPosition(position);
    source->setLooped(false);
    playAudioDeferred(source);
    lastVoicedClip = clip;
    lastVoicedTime = krClockSeconds();
}

double KRClassicAIController::contactKillCooldown() const
{
    if (config.contactDamage > 0.0f) return config.contactCooldown;
    return hasClip(config.takedownAnim) ? config.takedownCooldown : kPlainKillCooldown;
}

void KRClassicAIController::tryContactKill(double now)
{
    if (config.walkSpeed <= 0.0f && config.runSpeed <= 0.0f) {
        if (now - lastContactCheckTime < kImmobileContactInterval) return;
        lastContactCheckTime = now;
    }
    if (!trackedHunterAlive() || phase == AIPhase::JUMP || phase == AIPhase::EAT || waterKillLatch ||
        now - lastKillTime < contactKillCooldown()) {
        return;
    }
    std::uint8_t victim = 0;
    glm::vec3 where{0.0f};
    float angle = 0.0f;
    if (!findContactVictim(victim, where, angle) || !mayCommitTo(victim) || contactOutcome(victim, now) != 0) return;
    if (inDeepWater && !(config.waterMinDepth > 0.0f && hasClip(config.takedownAnim))) {
        killInWater(now, victim, "WATER KILL! Player in AABB, angle=" +
                                     std::to_string(angle / KRHeading::kDegree) + "deg - returning to passive");
    } else {
        speed *= kKillSlowDown;
        phase = AIPhase::EAT;
        takedownKill = hasClip(config.takedownAnim);
        registerKill(victim, false);
        lastKillTime = now;
        animationStartTime = now;
        faceVictim(where);
        std::ostringstream line;
        line << (takedownKill ? "TAKEDOWN!" : "EAT ATTACK!") << " Player in AABB, angle=" << angle / KRHeading::kDegree
             << "deg";
        reportToDebugWindow(line.str());
        std::cout << "KILL: " << config.name << (takedownKill ? " takedown" : " attack")
                  << "! (AABB contact) angle=" << angle / KRHeading::kDegree << "deg";
    }
    recordKillPose();
    std::cout << "\n";
}

void KRClassicAIController::killInWater(double now, std::uint8_t victim, const std::string& debugLine)
{
    registerKill(victim, true);
    waterKillLatch = true;
    lastKillTime = now;
    state = AIState::PASSIVE;
    afraidTimeMs = 0;
    SetNewTargetPlace(config.targetPlaceRadius);
    reportToDebugWindow(debugLine);
    std::cout << "KILL: " << config.name << " kills player in water! (AABB contact) - returning to passive";
}

void KRClassicAIController::faceVictim(const glm::vec3& where)
{
    alpha = tgalpha = headingToward(where);
    lookDirection = {std::sin(alpha), std::cos(alpha)};
}

bool KRClassicAIController::endAttackPhase(double now)
{
    if (phase != AIPhase::JUMP && phase != AIPhase::EAT) return false;
    const double elapsed = now - animationStartTime;
    if (phase == AIPhase::JUMP && trackedHunterAlive() && pounceLands(now)) return true;
    const double lasts = attackPhaseSeconds();
    if (!(elapsed > lasts)) return false;
    std::ostringstream line;
    line << "Attack complete after " << elapsed << "s, returning to normal";
    reportToDebugWindow(line.str());
    phase = state == AIState::ACTIVE ? AIPhase::RUN : AIPhase::WALK;
    return false;
}

double KRClassicAIController::attackPhaseSeconds() const
{
    const auto clipSeconds = [this](const std::string& clip, double least) {
        const auto animation = model && !clip.empty() ? model->findAnimation(clip) : nullptr;
        return animation ? std::max(animation->getDurationMs() / 1000.0, least) : least;
    };
    if (phase == AIPhase::JUMP) {
        return config.waterMinDepth > 0.0f && hasClip(config.jumpAnim) ? clipSeconds(config.jumpAnim, kPounceSeconds)
                                                                        : kPounceSeconds;
    }
    return takedownKill ? clipSeconds(config.takedownAnim, kMealSeconds) : kMealSeconds;
}

bool KRClassicAIController::pounceLands(double now)
{
    const auto hit = pounceVictim();
    if (!hit || !mayCommitTo(*hit) || contactOutcome(*hit, now) != 0) return false;
    phase = AIPhase::EAT;
    registerKill(*hit, false);
    lastKillTime = now;
    animationStartTime = now;
    speed = 0.0f;
    faceVictim(playerPosition);
    recordKillPose();
    reportToDebugWindow("JUMP ATTACK HIT! Player in AABB -> EAT phase");
    std::cout << "KILL: " << config.name << " jump attack hits player! (AABB contact)\n";
    return true;
}

std::optional<std::uint8_t> KRClassicAIController::pounceVictim() const
{
    const float least = std::cos(std::clamp(config.pounceKillFaceAngle, 0.0f, KRHeading::kPi));
    const auto inFront = [&](const glm::vec3& feet, float size) {
        if (!isBodyInsideAABB(feet + glm::vec3(0.0f, size, 0.0f), size)) return false;
        const glm::vec2 ahead{feet.x - jumpOrigin.x, feet.z - jumpOrigin.z};
        const float length = std::hypot(ahead.x, ahead.y);
        if (length <= 0.01f) return true;
        return (lookDirection.x * ahead.x + lookDirection.y * ahead.y) / length >= least;
    };
    if (players.empty()) {
        return inFront(playerPosition, kUnknownEyeHeight) ? std::optional<std::uint8_t>(targetPlayerId) : std::nullopt;
    }
    std::optional<std::uint8_t> found;
    for (const PlayerInfo& player : players) {
        const float size = player.eyeHeight > 0.0f ? player.eyeHeight : kUnknownEyeHeight;
        if (!player.alive || player.ignored || !inFront(player.position, size)) continue;
        if (player.id == targetPlayerId) return player.id;
        found = player.id;
    }
    return found;
}

void KRClassicAIController::steerBreachApproach(float toHunter)
{
    const float ring = config.jumpMaxDist * config.scale * kBreachWidth;
    if (!(ring > 0.0f) || toHunter > 2.0f * ring) {
        breachSide = 0.0f;
        return;
    }
    glm::vec2 away{position.x - playerPosition.x, position.z - playerPosition.z};
    const float length = std::hypot(away.x, away.y);
    if (length <= 0.001f) return;
    away /= length;
    const auto candidate = [&](float side) {
        const float turn = side * kBreachAngle;
        const glm::vec2 turned{away.x * std::cos(turn) + away.y * std::sin(turn),
                               -away.x * std::sin(turn) + away.y * std::cos(turn)};
        return glm::vec3(playerPosition.x + turned.x * ring, position.y, playerPosition.z + turned.y * ring);
    };
    if (breachSide == 0.0f && !chooseBreachSide(candidate(1.0f), candidate(-1.0f), ring, toHunter)) return;
    glm::vec3 aim = candidate(breachSide);
    if (!passesPlacementTests(aim)) {
        breachSide = -breachSide;
        aim = candidate(breachSide);
        if (!passesPlacementTests(aim)) {
            breachSide = 0.0f;
            return;
        }
    }
    targetPlace = aim;
}

bool KRClassicAIController::chooseBreachSide(const glm::vec3& plus, const glm::vec3& minus, float ring, float toHunter)
{
    const auto facing = [this](const glm::vec3& point) {
        const glm::vec2 to{point.x - position.x, point.z - position.z};
        const float length = std::hypot(to.x, to.y);
        return length > 0.0f ? (lookDirection.x * to.x + lookDirection.y * to.y) / length : 1.0f;
    };
    const bool plusFree = passesPlacementTests(plus);
    const bool minusFree = passesPlacementTests(minus);
    if (!plusFree && !minusFree) return false;
    breachSide = plusFree && !(minusFree && facing(minus) >= facing(plus)) ? 1.0f : -1.0f;
    const float surface = waterSurfaceAt(position.x, position.z);
    std::cout << "[Breach] " << config.name << " approach: circling "
              << (breachSide > 0.0f ? "clockwise" : "anticlockwise") << " at r=" << ring << " dist=" << toHunter
              << " depth=" << surface - (position.y + body.waterline) << " -> "
              << surface - (position.y + body.bottom) << "\n";
    return true;
}
