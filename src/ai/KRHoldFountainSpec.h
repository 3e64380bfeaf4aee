// The blood that sprays from a carcass a creature holds in its jaws, fading from the moment it
// was picked up.
#pragma once
#include <string>

#include <nlohmann/json.hpp>

struct KRHoldFountainSpec {
    float seconds = 0.0f;   // how long it sprays, 0..10; 0 means no fountain
    float height = 4.0f;    // spray height, 0..12
    float rate = 300.0f;    // droplets per second at full strength, 0..1200

    // The settings of a "victimBody" object's "bloodFountain". Never fails: a value that is no
    // number, or a fountain that is no object, is logged with the creature's name and skipped.
    static KRHoldFountainSpec parse(const nlohmann::json& victimBody, const std::string& name);

    // The fountain `t` seconds after pick-up: 1 falling to 0 over `seconds`; 0 when not live.
    float strength(float t) const;
    // Droplets per second at `t`: the fading rate, pulsing 1.8 times a second, never below 12 %.
    float dropletsPerSecond(float t) const;

    bool operator==(const KRHoldFountainSpec&) const = default;

private:
    bool liveAt(float t) const;
};
