// The events a creature queues for the scripts: what it sensed and how it reacted, for the client
// scripts, and the shots and gunshots that reached it, for its pack script. At most 32 wait on a
// creature; more are dropped with one warning per creature until the queue is drained.
#include "ai/KRClassicAIController.h"

#include "ai/KRHeading.h"

#include <array>
#include <cmath>
#include <iostream>
#include <utility>

namespace {

constexpr std::size_t kMostPendingEvents = 32;
constexpr float kDegreesPerRadian = 57.29578f;

std::string behaviourName(BehaviorType type)
{
    static constexpr std::array<const char*, 6> kNames{"aggressive_predator", "apex_predator", "defensive_charger",
                                                       "pure_herbivore",      "flying_ambient", "water_ambient"};
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : "";
}

// Compass bearing of the offset: 0 north (-z), 90 east (+x), in [0, 360).
float compassDegrees(float dx, float dz)
{
    const float degrees = std::atan2(dx, -dz) * kDegreesPerRadian;
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}

} // namespace

void KRClassicAIController::noteScriptEvent(std::int32_t kind, const std::string& sense, const std::string& response,
                                            std::uint8_t hunterId, const glm::vec3& where)
{
    if (scriptEvents.size() >= kMostPendingEvents) {
        if (!scriptEventsOverflowSaid) {
            scriptEventsOverflowSaid = true;
            std::cout << "[ClientScript] " << config.name << " (" << spawnName << "): " << kMostPendingEvents
                      << " events undelivered; dropping more until they are drained (said once per animal)\n";
        }
        return;
    }
    scripting::AIScriptEvent event;
    event.kind = kind;
    event.sense = sense;
    event.response = response;
    event.hunterId = hunterId;
    event.distanceTiles = KRHeading::groundDistance(position, where) / tileLength();
    event.bearingDegrees = compassDegrees(position.x - where.x, position.z - where.z);
    event.creatureId = uniqueId;
    event.spawnName = spawnName;
    event.spawnId = spawnId;
    event.spawnMod = spawnMod;
    event.behaviour = behaviourName(behaviorType);
    event.dangerous = config.dangerous;
    scriptEvents.push_back(std::move(event));
}

void KRClassicAIController::notePackEvent(scripting::PackEvent::Kind kind, const glm::vec3& where, float damage,
                                          bool killed)
{
    if (packEvents.size() >= kMostPendingEvents) {
        if (!packEventsOverflowSaid) {
            packEventsOverflowSaid = true;
            std::cout << "[Pack] " << config.name << " (" << spawnName << "): " << kMostPendingEvents
                      << " events undelivered to its pack script; dropping more until they are drained (said once "
                         "per animal)\n";
        }
        return;
    }
    scripting::PackEvent event;
    event.kind = kind;
    event.member = uniqueId;
    event.bearing = compassDegrees(where.x - position.x, where.z - position.z);
    event.distance = KRHeading::groundDistance(position, where) / tileLength();
    event.damage = damage;
    event.killed = killed;
    packEvents.push_back(event);
}

std::vector<scripting::AIScriptEvent> KRClassicAIController::takeScriptEvents()
{
    return std::exchange(scriptEvents, {});
}

std::vector<scripting::PackEvent> KRClassicAIController::takePackEvents()
{
    return std::exchange(packEvents, {});
}
