// What a playable creature is made of as its locomotion reads it: its type, clips, speeds and
// size, with the flight and swim tunings built from the same spawn arguments.
#pragma once
#include "ai/FlightTuning.h"
#include "ai/ICreatureLocomotion.h"
#include "ai/SwimTuning.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

struct DinoAvatarTuning {
    std::string name = "creature";
    std::string behaviorType = "AGGRESSIVE_PREDATOR";
    std::string restClip;   // the walk clip when none (or a death clip) was given
    std::string walkClip;
    std::string runClip;    // the walk clip unless given
    std::string swimClip;
    std::string dieClip;
    bool hasRestClip = false;   // a rest clip of its own, other than the walk clip
    float walkSpeed = 1.6f;
    float runSpeed = 5.0f;
    float swimHeightOffset = 0.0f;
    float scale = 1.0f;          // drawn from the scale range when the record gives one
    float nominalScale = 1.0f;   // the mean of the scale range, else the scale
    FlightTuning flight;
    SwimTuning swim;

    // The tuning of a spawn entry's arguments; missing keys keep their defaults, a present key of
    // the wrong type raises KRConfigTypeError. A scale range draws its scale from a generator
    // seeded by the system's entropy source, or by `scaleSeed`.
    static DinoAvatarTuning fromSpawnArgs(const nlohmann::json& args);
    static DinoAvatarTuning fromSpawnArgs(const nlohmann::json& args, std::uint32_t scaleSeed);

    // How the creature moves when possessed: flyers fly, waders walk, water creatures swim.
    locomotion::Kind locomotionKind() const;
};
