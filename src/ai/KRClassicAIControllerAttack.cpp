// Contact attacks and kills: the hunter touching the body, a strike of a creature that does
// contact damage, the kill left for the contact resolver, the pose kept for the victim's body, the
// panic run and how high the creature reaches.
#include "ai/KRClassicAIController.h"

#include "ai/ITerrainQuery.h"
#include "ai/KRHeading.h"
#include "platform/KRClock.h"

#include <cmath>
#include <iostream>

namespace {

constexpr float kDefaultBodySize = 14.5f;   // a hunter's eye height when the list gives none
constexpr double kPanicRunSeconds = 6.0;
constexpr double kPanicAimSeconds = 4.0;
constexpr std::int64_t kPanicTurnDegrees = 40;

float groundDistanceSquared(const glm::vec3& a, const glm::vec3& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

} // namespace

bool KRClassicAIController::findContactVictim(std::uint8_t& victim, glm::vec3& where, float& angle) const
{
    const bool waterCreature = config.waterMinDepth > 0.0f;
    const auto touches = [&](const glm::vec3& feet, float size, float& bearingOff) {
        bearingOff = KRHeading::folded(alpha - std::atan2(feet.x - position.x, feet.z - position.z));
        const glm::vec3 eyes = feet + glm::vec3(0.0f, size, 0.0f);
        if (waterCreature) return isBodyInsideAABB(eyes, size);
        return isBodyInStrikingHalf(eyes, size) && bearingOff < config.killFaceAngle;
    };
    if (players.empty()) {
        if (!touches(playerPosition, kDefaultBodySize, angle)) return false;
        victim = targetPlayerId;
        where = playerPosition;
        return true;
    }
    const PlayerInfo* chosen = nullptr;
    float chosenSq = 0.0f, chosenAngle = 0.0f;
    for (const PlayerInfo& player : players) {
        if (!player.alive || player.ignored) continue;
        float off = 0.0f;
        if (!touches(player.position, player.eyeHeight > 0.0f ? player.eyeHeight : kDefaultBodySize, off)) continue;
        const float distanceSq = groundDistanceSquared(player.position, position);
        if (player.id == targetPlayerId) {
            chosen = &player;
            chosenAngle = off;
            break;
        }
        if (!chosen || distanceSq < chosenSq) {
            chosen = &player;
            chosenSq = distanceSq;
            chosenAngle = off;
        }
    }
    if (!chosen) return false;
    victim = chosen->id;
    where = chosen->position;
    angle = chosenAngle;
    return true;
}

std::int32_t KRClassicAIController::contactOutcome(std::uint8_t victim, double now)
{
    if (!(config.contactDamage > 0.0f)) return 0;
    const PlayerInfo* struck = nullptr;
    for (const PlayerInfo& player : players) {
        if (player.id == victim) struck = &player;
    }
    if (!struck || !struck->alive) return 0;
    if (struck->health < 0.0f || !(struck->health > config.contactDamage)) return 0;
    if (now - lastKillTime < config.contactCooldown) return 2;
    lastKillTime = now;
    const bool knocksDown = config.contactKnockdown > 0.0f &&
                            config.contactKnockdown * 1000.0f > static_cast<float>(random.between(0, 999));
    contact = {};
    contact.player = victim;
    contact.damage = config.contactDamage;
    contact.knocksDown = knocksDown;
    contact.point = struck->position;
    contact.pending = true;
    std::cout << "[AI] " << config.name << " strikes hunter " << static_cast<int>(victim) << " for "
              << config.contactDamage << " (" << struck->health - config.contactDamage << " left)"
              << (knocksDown ? ", off their feet" : "") << "\n";
    return 1;
}

void KRClassicAIController::registerKill(std::uint8_t victim, bool trample)
{
    std::cout << "[AI] " << config.name << " killed hunter " << static_cast<int>(victim) << (trample ? " (trample)" : "")
              << "\n";
    kill.victim = victim;
    kill.trample = trample;
    killTypeIndex = trample ? -1 : KRKillType::pick(config.killTypes, static_cast<float>(random.uniform()));
    if (killTypeIndex >= 0) {
        const KRKillType& type = config.killTypes[static_cast<std::size_t>(killTypeIndex)];
        std::cout << "[AI] " << config.name << " kill type " << type.animation << " (" << KRKillType::thenName(type.then)
                  << ")\n";
    }
    kill.handled = false;
    kill.pending = true;
}

void KRClassicAIController::recordKillPose()
{
    kill.position = position;
    kill.yaw = alpha;
    kill.pitch = beta;
    kill.roll = gamma;
    kill.atRest = !(speed > 0.0f);
}

bool KRClassicAIController::panicRunLasts(double now)
{
    if (!shotPanic.panicked) return false;
    if (now - shotPanic.lastShot <= kPanicRunSeconds) return true;
    shotPanic.panicked = false;
    return false;
}

void KRClassicAIController::holdPanicRun()
{
    const bool set = glm::dot(fleeDirection, fleeDirection) > 0.25f;
    const bool fresh = krClockSeconds() - fleeAimTime < kPanicAimSeconds;
    const bool farFromGoal = KRHeading::groundDistance(position, routeGoal) >= 2.0f * config.targetReachDist;
    if (set && fresh && farFromGoal && (escaping || !shouldRunExpensiveUpdate() || !fleeRouteBlockedAhead())) {
        phase = AIPhase::RUN;
        return;
    }
    const float base = set ? std::atan2(fleeDirection.x, fleeDirection.z) : alpha;
    const float turn = static_cast<float>(random.between(-kPanicTurnDegrees, kPanicTurnDegrees)) * KRHeading::kDegree;
    const glm::vec3 run{std::sin(base + turn), 0.0f, std::cos(base + turn)};
    const float tile = terrainQuery ? terrainQuery->getTileLength() : 16.0f;
    aimFlee(position - run * tile, config.targetPlaceRadius);
    phase = AIPhase::RUN;
}

float KRClassicAIController::hopHeight() const
{
    return canHop() ? 3.0f * surfaceStepUp() : surfaceStepUp();
}
