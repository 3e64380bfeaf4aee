// A flyer's dive runs at hunters, ordered by a mission or a rooftop watch: the order's checks,
// and each frame of the run flown from the run's steering command. The run's state is mirrored
// into the dive record and sortie fields the contact resolver and the hit handling read.
#include "ai/KRClassicAIController.h"

#include "ai/KREngagementSnapshot.h"
#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr float kCruiseSpeed = 70.0f;
constexpr float kLowestAboveGround = 4.0f;
constexpr float kSteepestPitch = 1.0995575f;
constexpr float kSortieLargestRoll = KRHeading::kPi / 6.0f;

const char* kindName(std::uint8_t kind)
{
    return kind == KRFlyerSortie::Knock ? "knock" : kind == KRFlyerSortie::Grab ? "grab" : "pass";
}

} // namespace

std::optional<KRClassicAIController::PlayerInfo> KRClassicAIController::sortieTarget() const
{
    if (!sortie.running()) return std::nullopt;
    const auto found = std::find_if(players.begin(), players.end(),
                                    [&](const PlayerInfo& p) { return p.id == sortie.order().hunter; });
    if (found == players.end() || !found->alive) return std::nullopt;
    if (found->ignored && sortie.state != KRFlyerSortie::Carry) return std::nullopt;
    return *found;
}

KRFlyerSortie::Input KRClassicAIController::sortieInput(double now, float dtMs, float ground, float home) const
{
    KRFlyerSortie::Input input;
    input.flyer = position;
    input.look = lookDirection;
    input.ground = ground;
    input.homeHeight = home;
    input.returnPoint = {targetPlace.x, targetPlace.z};
    input.now = now;
    input.dt = dtMs / 1000.0;
    return input;
}

bool KRClassicAIController::orderDive(const KRFlyerSortie::Order& order, double now)
{
    if (dead || behaviorType != BehaviorType::FLYING_AMBIENT || sortie.running() || perchApproach) return false;
    if (phase != AIPhase::FLY_UP && phase != AIPhase::FLY_DOWN) return false;
    const auto hunter = std::find_if(players.begin(), players.end(), [&](const PlayerInfo& p) { return p.id == order.hunter; });
    if (hunter == players.end() || !hunter->alive || hunter->ignored || hunter->isHunter) return false;
    const float ground = groundHeightAt(position.x, position.z);
    KRFlyerSortie::Input input = sortieInput(now, 0.0f, ground, position.y);
    input.targetValid = true;
    input.target = hunter->position;
    input.cruiseSpeed = kCruiseSpeed;
    if (!sortie.begin(order, input)) return false;
    mirrorSortie();
    std::cout << "[Sortie] " << config.name << " breaks off to " << kindName(order.kind) << " hunter "
              << static_cast<int>(order.hunter) << " (" << sortie.order().angle << " degrees, from "
              << position.y - hunter->position.y << " up and " << KRHeading::groundDistance(position, hunter->position)
              << " off)\n";
    return true;
}

void KRClassicAIController::followSortieOutcomes()
{
    if (sortie.state == KRFlyerSortie::Carry && sortieState == 0) sortie.abort();
    if (sortie.state == KRFlyerSortie::Dive && dive.phase == KRCreatureDive::kCarry) {
        sortie.startCarry(dive.carryStart, dive.carryHeight);
    }
}

void KRClassicAIController::mirrorSortie()
{
    const KRFlyerSortie::Order& order = sortie.order();
    sortieState = sortie.state;
    sortieHunterId = order.hunter;
    dive.lift = order.carryHeight;
    if (sortie.state == KRFlyerSortie::Carry) {
        dive.phase = KRCreatureDive::kCarry;
    } else {
        dive.phase = sortie.state == KRFlyerSortie::Dive && order.kind == KRFlyerSortie::Grab ? KRCreatureDive::kGrab : 0;
    }
}

bool KRClassicAIController::AnimateFlyerSortie(double now, float dtMs, float ground, float home)
{
    followSortieOutcomes();
    if (!sortie.running()) {
        mirrorSortie();
        return false;
    }
    const float cruise = config.scale * std::max(config.flyUpSpeed, config.flyDownSpeed);
    KRFlyerSortie::Input input = sortieInput(now, dtMs, ground, home);
    const std::optional<PlayerInfo> target = sortieTarget();
    input.targetValid = target.has_value();
    if (target) input.target = target->position;
    input.cruiseSpeed = cruise * 1000.0f * 0.03125f;
    const KRFlyerSortie::Output command = sortie.step(input);
    const std::uint8_t hunter = sortie.order().hunter;
    if (command.release) {
        std::cout << "[Sortie] " << config.name << " lets go of hunter " << static_cast<int>(hunter) << " "
                  << position.y - ground << " up\n";
    }
    mirrorSortie();
    if (!sortie.running()) {
        std::cout << "[Sortie] " << config.name << " is back in formation\n";
        return false;
    }
    if (command.strike && target && sortie.order().kind != KRFlyerSortie::Pass) strikeFromSortie(*target);
    tgalpha = KRHeading::wrap(std::atan2(command.steer.x - position.x, command.steer.y - position.z));
    float turn = 0.0f;
    steerFlyer(dtMs, turn);
    const float sharp = turn > KRHeading::kPi / 2.0f ? 2.0f - 2.0f * turn / KRHeading::kPi : 1.0f;
    speed = KRHeading::approach(speed, cruise * command.speedMultiple * sharp, dtMs / 250.0f);
    const glm::vec3 before = position;
    position.x += lookDirection.x * speed * dtMs * 0.03125f;
    position.z += lookDirection.y * speed * dtMs * 0.03125f;
    const float rise = std::clamp(command.targetHeight - position.y, -command.sinkRate * dtMs / 1000.0f,
                                  command.climbRate * dtMs / 1000.0f);
    position.y = std::max(position.y + rise, groundHeightAt(position.x, position.z) + kLowestAboveGround);
    const float moved = KRHeading::groundDistance(before, position);
    const float pitch = moved < 0.0001f ? 0.0f : std::clamp(std::atan2(position.y - before.y, moved), -kSteepestPitch, kSteepestPitch);
    beta = KRHeading::approach(beta, pitch, dtMs / 220.0f);
    gamma = KRHeading::approach(gamma, std::clamp(-0.25f * turnRate, -kSortieLargestRoll, kSortieLargestRoll), dtMs / 2048.0f);
    phase = position.y - before.y > 0.01f ? AIPhase::FLY_UP : AIPhase::FLY_DOWN;
    gliding = false;
    setAnimation(flightClip(phase == AIPhase::FLY_UP), true);
    return true;
}

void KRClassicAIController::strikeFromSortie(const PlayerInfo& target)
{
    const KRFlyerSortie::Order& order = sortie.order();
    if (engagement && !engagement->mayCommit(uniqueId, order.hunter)) {
        std::cout << "[Sortie] " << config.name << " comes through hunter " << static_cast<int>(order.hunter)
                  << " and is held back (engagement)\n";
        return;
    }
    contact.player = order.hunter;
    contact.damage = order.damage;
    contact.knocksDown = true;
    contact.point = target.position;
    contact.grab = order.kind == KRFlyerSortie::Grab;
    contact.hurtOnlyIfDowned = false;
    contact.pending = true;
    std::cout << "[Sortie] " << config.name << " comes through hunter " << static_cast<int>(order.hunter) << " to "
              << kindName(order.kind) << "\n";
}
