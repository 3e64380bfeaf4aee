// What a creature tells the client scripts: what it sensed of a hunter and how it reacted. Each
// creature queues its own during its AI step; the client script director drains them on the main
// thread.
#pragma once
#include <cstdint>
#include <string>

namespace scripting {

struct AIScriptEvent {
    std::int32_t kind = 0;         // 0 a sensing, 1 a reaction
    std::string sense;             // "sight", "smell", "sound", "light", "pack"; empty when none
    std::string response;          // "fear", "attack", "alert", "ignore"; empty when none
    std::uint8_t hunterId = 255;   // 255: none
    float distanceTiles = 0.0f;    // from the creature to the event's place
    float bearingDegrees = 0.0f;   // from the place to the creature, 0 north (-z), 90 east
    std::uint64_t creatureId = 0;
    std::string spawnName;
    std::string spawnId;
    std::string spawnMod;
    std::string behaviour;         // the behaviour type in lower case
    bool dangerous = false;
};

} // namespace scripting
