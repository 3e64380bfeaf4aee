// Hits, damage and death: projectile hits by zone, knock-outs, stuns and shoves, a death by the
// surroundings, and how a dead body comes to rest (a flyer falling out of the air, a swimmer
// sinking, every other creature playing its death clip). Hits arrive on the main thread while no
// AI worker runs the creature; sounds go through the deferred queue, so a worker may call too.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureVoiceProfile.h"
#include "ai/KRHeading.h"
#include "ai/KRPackManager.h"
#include "audio/core/KRAudioSource.h"
#include "combat/core/KRImpactSoundMap.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRArmorMap.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRClock.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr std::int32_t kCarryingHunter = 3;
constexpr float kShoveScale = 160.0f;   // 16 / 0.1
constexpr float kSinkingAboveGround = 1.0f;
constexpr float kFlyerFallAcceleration = 200.0f;
constexpr float kFlyerFallMostSpeed = 130.0f;
constexpr float kSinkAcceleration = 28.0f;
constexpr float kSinkMostSpeed = 22.0f;

} // namespace

void KRClassicAIController::onProjectileHit(double now, float damage, bool isMortalHit, std::uint8_t shooterId,
                                           bool isTranquilizer)
{
    if (dead) return;
    if (hitDetailLogging) {
        std::cout << "[AI Hit] " << config.name << " - isTranquilizer=" << (isTranquilizer ? "YES" : "no")
                  << " isMortalHit=" << (isMortalHit ? "yes" : "no") << " damage=" << damage << "\n";
    }
    // The player being eaten cannot hurt the creature: the hit is over before it sends or changes anything.
    if (feeding && shooterId == eatenPlayerId) {
        ignoreHitWhileFeeding(shooterId);
        return;
    }
    if (sortieState == kCarryingHunter) {
        std::cout << "[Sortie] " << config.name << " is hit and lets go of hunter " << static_cast<int>(sortieHunterId)
                  << "\n";
        sortieState = 0;
    }
    const glm::vec3 shooter = shooterPosition(shooterId);
    if (packId >= 0) {
        KRPackManager::instance().reportMemberDetection(uniqueId, KRHeading::groundDistance(position, shooter), shooter,
                                                        shooterId);
    }
    if (!isMortalHit && config.mortalHitOnly) {
        std::cout << "AI '" << config.name
                  << "' hit in non-mortal zone (mortalHitOnly=true), no damage taken but still responding\n";
        if (packScripted) notePackEvent(scripting::PackEvent::Kind::Shot, shooter, 0.0f, false);
        respondToHit(false);
        return;
    }
    const float healthBefore = health;
    lastShooterId = shooterId;
    health -= damage;
    if (packScripted) notePackEvent(scripting::PackEvent::Kind::Shot, shooter, damage, health <= 0.0f);
    if (hitDetailLogging) {
        std::cout << "AI '" << config.name << "' hit for " << damage << " damage by player "
                  << static_cast<int>(shooterId) << ". Health: " << health << "/" << maxHealth << "\n";
    }
    lastHitTranquilizer = isTranquilizer;
    if (feeding) interruptFeeding(shooterId);
    if (health <= 0.0f) {
        die(now, isMortalHit, healthBefore >= maxHealth, isTranquilizer);
        return;
    }
    respondToHit(true);
}

void KRClassicAIController::ignoreHitWhileFeeding(std::uint8_t shooterId)
{
    std::cout << "AI '" << config.name << "' ignoring damage from player " << static_cast<int>(shooterId)
              << " (currently eating them)\n";
    reportToDebugWindow("Ignoring damage from player being eaten");
}

void KRClassicAIController::interruptFeeding(std::uint8_t shooterId)
{
    std::cout << "AI '" << config.name << "' feeding interrupted by player " << static_cast<int>(shooterId)
              << " (was eating player " << static_cast<int>(eatenPlayerId) << ")!\n";
    stopFeeding();
    phase = state == AIState::ACTIVE ? AIPhase::RUN : AIPhase::WALK;
    reportToDebugWindow("Feeding interrupted by other player - responding to threat!");
}

void KRClassicAIController::stopFeeding()
{
    if (const std::shared_ptr<KRAudioSource> sound = audio.voices().voice(config.eatAnim)) sound->stop();
    feeding = false;
    eatenPlayerId = 255;
}

void KRClassicAIController::respondToHit(bool damaged)
{
    const bool detecting = phase == AIPhase::DETECT_SIGHT || phase == AIPhase::DETECT_SMELL || phase == AIPhase::ROAR;
    if (damaged && behaviorType == BehaviorType::DEFENSIVE_CHARGER && state == AIState::ACTIVE) {
        takeTarget(threatPosition);
        escaping = false;
        reportToDebugWindow("DAMAGE while active! Committing to CHARGE!");
    } else if (behaviorType == BehaviorType::APEX_PREDATOR && detecting) {
        state = AIState::DAMAGE_ABORT;
        reportToDebugWindow(damaged ? "DAMAGE during detection/roar! Skipping to chase."
                                    : "HIT during detection/roar! Skipping to chase (no damage).");
    } else {
        state = AIState::ACTIVE;
        turnOnWounder();
    }
    afraidTimeMs = std::max(afraidTimeMs, static_cast<std::int32_t>(config.afraidDuration * 1000.0f));
    phaseClip.clear();
    if (phase == AIPhase::IDLE) {
        phase = AIPhase::RUN;
        reportToDebugWindow(damaged ? "DAMAGE interrupted idle! Responding aggressively."
                                    : "HIT interrupted idle! Immediately responding (no damage).");
    }
}

void KRClassicAIController::turnOnWounder()
{
    if (!config.dangerous || proximity.threatNearby) return;
    if (afraid) {
        afraid = false;
        routingViaWaypoint = false;
        blockedChecks = 0;
    }
    fleeHold = false;
}

void KRClassicAIController::die(double, bool isMortalHit, bool fullHealth, bool isTranquilizer)
{
    health = 0.0f;
    dead = true;
    mortalKill = isMortalHit && fullHealth;
    tranquilized = isTranquilizer;
    leavePack(false);
    const float depth = deepWaterDepth();
    const float threshold = body.wadeDepth;
    if (depth > threshold) {
        notTrophyEligible = true;
        std::cout << "AI '" << config.name << "' killed in deep water (depth=" << depth << " > threshold=" << threshold
                  << ") - NOT trophy-eligible\n";
    }
    if (feeding) stopFeeding();
    sortieState = 0;
    startDeathForm(true);
}

void KRClassicAIController::leavePack(bool deferred)
{
    if (packId >= 0 && deferred) {
        KRPackManager::instance().removeMemberDeferred(uniqueId);
    } else if (packId >= 0) {
        KRPackManager::instance().removeMember(uniqueId);
    }
    packId = -1;
    packSlot = 0;
}

float KRClassicAIController::deepWaterDepth() const
{
    if (!map) return 0.0f;
    const int column = static_cast<int>(position.x / map->getTileLength());
    const int row = static_cast<int>(position.z / map->getTileLength());
    if (column < 0 || row < 0 || column >= map->getWidth() || row >= map->getHeight()) return 0.0f;
    return map->hasWaterAt(column, row) ? map->getWaterDepth(column, row, resources.get()) : 0.0f;
}

void KRClassicAIController::startDeathForm(bool logged)
{
    const bool falls = behaviorType == BehaviorType::FLYING_AMBIENT && phase != AIPhase::LANDED &&
                       phase != AIPhase::AFLOAT;
    const bool sinks = behaviorType == BehaviorType::WATER_AMBIENT &&
                       position.y - resolveGround(position.x, position.z).height > kSinkingAboveGround;
    const std::string fallClip = hasClip(config.fallAnim) ? config.fallAnim : config.dieAnim;
    if (falls || sinks) {
        phase = AIPhase::FALL;
        fallSpeed = 0.0f;
        if (falls) turnRate = 0.0f;
        setAnimation(fallClip, falls);
    } else {
        phase = AIPhase::DIE;
        setAnimation(config.dieAnim, false);
    }
    voiceDeathClip(config.dieAnim);
    if (!logged) return;
    if (falls || sinks) {
        std::cout << "AI '" << config.name << "' killed! Starting death " << (falls ? "fall." : "sink.")
                  << (mortalKill ? " [MORTAL KILL]" : "") << "\n";
        return;
    }
    std::cout << "AI '" << config.name << "' killed!" << (mortalKill ? " [MORTAL KILL]" : "")
              << (tranquilized ? " [TRANQUILIZED]" : "") << " dieAnim=" << config.dieAnim
              << " currentAnim=" << currentAnimation << " pos=(" << position.x << "," << position.y << ","
              << position.z << ")\n";
}

void KRClassicAIController::voiceDeathClip(const std::string& clip)
{
    const std::shared_ptr<KRAudioSource> source = audio.voices().voice(clip);
    if (!source) return;
    const float reach = std::clamp(800.0f * std::sqrt(std::max(config.weight, 0.1f)), 800.0f, 1600.0f);
    KRCreatureVoiceProfile::apply(*source, KRCreatureVoiceProfile::voice(CreatureVoice::CLIP, config.weight, reach));
    source->setPosition(position);
    source->setLooped(false);
    playAudioDeferred(source);
    lastVoicedClip = clip;
}

void KRClassicAIController::killByEnvironment()
{
    if (dead) return;
    health = 0.0f;
    dead = true;
    mortalKill = false;
    tranquilized = false;
    lastHitTranquilizer = false;
    notTrophyEligible = true;
    leavePack(true);   // the fog kills on the creature's AI worker
    if (feeding) stopFeeding();
    startDeathForm(false);
}

float KRClassicAIController::armorScaleAt(int face) const
{
    return KRArmorMap::scaleAt(armorGreys.get(), face, config.armorMapMax);
}

std::string KRClassicAIController::pickImpactSound(int face)
{
    if (config.impactSounds.entries.empty() && config.impactSounds.fallback.empty()) return "";
    const bool known = faceColours && face >= 0 && static_cast<std::size_t>(face) < faceColours->size();
    const std::uint32_t soundClass = known ? (*faceColours)[static_cast<std::size_t>(face)] : 0xFFFFFFFFu;
    const std::vector<std::string>* sounds = KRImpactSoundMap::soundsFor(config.impactSounds, soundClass);
    if (!sounds || sounds->empty()) return "";
    return (*sounds)[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(sounds->size()) - 1))];
}

void KRClassicAIController::recordBulletImpact(const glm::vec3& point, const glm::vec3& direction, float time,
                                               int triangle, float u, float v, const glm::vec3& bloodColor,
                                               WoundKind kind, float burnRadius, int burnCell)
{
    if (geometry) {
        geometry->recordBulletImpact(point, direction, time, triangle, u, v, bloodColor,
                                     static_cast<unsigned long>(uniqueId), kind, burnRadius, burnCell);
    }
}

void KRClassicAIController::nudge(const glm::vec2& offset, double)
{
    if (dead || carried || (offset.x == 0.0f && offset.y == 0.0f)) return;
    nudging = true;
    MoveCharacter(offset.x, offset.y, 0.0);
    nudging = false;
}

glm::vec3 KRClassicAIController::shooterPosition(std::uint8_t shooterId) const
{
    const PlayerInfo* hunter = nullptr;
    for (const PlayerInfo& player : players) {
        if (player.id != shooterId) continue;
        if (!player.isHunter) return player.position;
        if (!hunter) hunter = &player;
    }
    return hunter ? hunter->position : playerPosition;
}

float KRClassicAIController::bodyHitDamageScale() const
{
    if (config.mortalHitOnly || !modelHasMortalParts || aiAggression <= 1.0f) return 1.0f;
    return std::max(2.0f - aiAggression, 0.0f);
}

bool KRClassicAIController::knockOut(double now, std::uint8_t attackerId, const glm::vec3& hitPoint,
                                     const glm::vec3& hitDirection, const glm::vec3& impulse)
{
    if (dead) return false;
    knockedOut = true;
    ragdollHitPoint = hitPoint;
    ragdollHitDirection = hitDirection;
    ragdollVelocity = impulse + motionVelocity();
    onProjectileHit(now, std::max(health, 0.0f) + 1.0f, config.mortalHitOnly, attackerId, true);
    if (dead) {
        knockOutKill = true;
        return true;
    }
    knockedOut = false;
    return false;
}

glm::vec3 KRClassicAIController::motionVelocity() const
{
    const float horizontal = speed * 16.0f * config.scale;
    glm::vec3 velocity{lookDirection.x * horizontal, 0.0f, lookDirection.y * horizontal};
    if (phase == AIPhase::JUMP && animationDurationMs > 0) {
        const double progress = (krClockSeconds() - animationStartTime) * 1000.0 / animationDurationMs;
        velocity.y = 0.5f * horizontal * (1.0f - 2.0f * static_cast<float>(std::clamp(progress, 0.0, 1.0)));
    } else if (falling) {
        velocity.y = -fallSpeed;
    }
    return velocity;
}

void KRClassicAIController::applyShove(const glm::vec2& push, float strength, float maxSpeed)
{
    const float length = glm::length(push);
    if (strength <= 0.0f || carried || length < 1e-4f) return;
    shoveVelocity += push / length * strength * kShoveScale;
    const float most = std::max(maxSpeed, 0.0f) * kShoveScale;
    const float now = glm::length(shoveVelocity);
    if (now > most) shoveVelocity = now > 0.0f ? shoveVelocity * (most / now) : glm::vec2(0.0f);
}

double KRClassicAIController::stun(double now, double duration, double cooldown)
{
    const bool refused = !(duration > 0.0) || dead || feeding || carried || phase == AIPhase::EAT ||
                         phase == AIPhase::SLEEP || phase == AIPhase::SWIM ||
                         behaviorType == BehaviorType::FLYING_AMBIENT || now < stunImmuneUntil;
    if (refused) return 0.0;
    stunEndTime = now + duration;
    stunImmuneUntil = now + duration + std::max(cooldown, 0.0);
    return duration;
}

std::string KRClassicAIController::stunAnimation() const
{
    if (hasClip(config.stunAnim)) return config.stunAnim;
    if (!config.idleAnims.empty()) return config.idleAnims.front();
    return config.walkAnim;
}

std::optional<std::string> KRClassicAIController::trophyPose()
{
    if (config.trophyAnims.empty()) return std::nullopt;
    return config.trophyAnims[static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(config.trophyAnims.size()) - 1))];
}

float KRClassicAIController::nextDazeRandom()
{
    if (dazeRandomState == 0) {
        dazeRandomState = static_cast<std::uint32_t>(uniqueId) * 0x9E3779B1u;
        if (dazeRandomState == 0) dazeRandomState = 1;
    }
    dazeRandomState ^= dazeRandomState << 13;
    dazeRandomState ^= dazeRandomState >> 17;
    dazeRandomState ^= dazeRandomState << 5;
    return static_cast<float>(dazeRandomState & 0xFFFFFFu) / 16777216.0f;
}

bool KRClassicAIController::deathClipEnded(double now) const
{
    if (!dead || tranquilized || phase != AIPhase::DIE || !model) return false;
    const auto clip = model->findAnimation(config.dieAnim);
    if (!clip || clip->getFrameCount() <= 0) return false;
    return (now - animationStartTime) * 1000.0 >= clip->getDurationMs();
}

void KRClassicAIController::AnimateFlyingDead(double now, double dt, float dtMs)
{
    const float rest = flyerRestHeight(position.x, position.z);
    if (position.y <= rest) {
        settleDeadBody(rest);
        return;
    }
    const float seconds = static_cast<float>(dt);
    fallSpeed = std::min(fallSpeed + kFlyerFallAcceleration * seconds, kFlyerFallMostSpeed);
    position.y -= fallSpeed * seconds;
    speed *= std::max(0.0f, 1.0f - 0.5f * seconds);
    position.x += lookDirection.x * speed * dtMs / 24.0f;
    position.z += lookDirection.y * speed * dtMs / 24.0f;
    position.y = std::max(position.y, flyerRestHeight(position.x, position.z));
    alpha = KRHeading::wrap(alpha + 0.3f * seconds);
    beta = KRHeading::approach(beta, -0.5f, dtMs / 800.0f);
    gamma = KRHeading::approach(gamma, 0.3f * static_cast<float>(std::sin(2.0 * now)), dtMs / 500.0f);
    lookDirection = {std::sin(alpha), std::cos(alpha)};
}

void KRClassicAIController::AnimateSinkingDead(double, double dt, float dtMs)
{
    const float ground = resolveGround(position.x, position.z).height;
    if (position.y <= ground) {
        settleDeadBody(ground);
        return;
    }
    const float seconds = static_cast<float>(dt);
    fallSpeed = std::min(fallSpeed + kSinkAcceleration * std::max(seconds, 0.0f), kSinkMostSpeed);
    position.y = std::max(ground, position.y - fallSpeed * seconds);
    if (position.y <= ground) fallSpeed = 0.0f;
    speed *= 1.0f - 2.2f * seconds;
    if (!(speed > 0.0f) || position.y <= ground) speed = 0.0f;
    position.x += lookDirection.x * speed * dtMs / 24.0f;
    position.z += lookDirection.y * speed * dtMs / 24.0f;
    beta = KRHeading::approach(beta, -0.25f, dtMs / 1600.0f);
    gamma = KRHeading::approach(gamma, 0.45f, dtMs / 1400.0f);
}

void KRClassicAIController::settleDeadBody(float height)
{
    position.y = height;
    phase = AIPhase::DIE;
    fallSpeed = 0.0f;
    beta = 0.0f;
    gamma = 0.0f;
}
