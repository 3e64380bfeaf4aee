// What the animal call system is told of a session's species and what a player's call carries.
// Radii are in tiles.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The voice of a species, registered by species name: a creature player calls with it.
struct SpeciesVoice {
    std::vector<std::string> sounds;   // one per entry of the spawn's huntable "calls"
    float callRadius = 35.0f;
    bool dangerous = false;
};

// The calls of one huntable configuration id.
struct HuntableCallInfo {
    std::vector<std::string> sounds;        // local sound file paths
    std::vector<std::string> portableIds;   // the same sounds as portable resource ids; may be shorter
    bool dangerous = false;
    float callRadius = 80.0f;
    std::string species;                    // the spawn entry's name
};

// One call as the equipment HUD or the playable creature makes it.
struct AnimalCallResult {
    bool valid = false;
    std::string sound;                     // local sound file path
    std::string portableId;                // empty when the sound has none
    float radius = 0.0f;
    std::string name;                      // the called animal, for display
    std::int32_t huntableConfigId = -1;    // -1: not a huntable's call
    std::string species;                   // used when huntableConfigId is -1
};
