// The settings of the computer hunters that nobody plays: how many roam the map, how good and how
// dangerous they are, and which gun they carry.
#pragma once
#include <cstdint>
#include <string>

struct DummyHunterSettings {
    // How good the hunters are; Varied mixes the other levels.
    enum class SkillChoice : std::uint8_t { Varied = 0, Novice = 1, Advanced = 2, Expert = 3 };
    // How the hunters behave; Varied mixes the other tempers.
    enum class Temper : std::uint8_t { Varied = 0, Patient = 1, Steady = 2, Reckless = 3 };

    static constexpr float kMaxDamageScale = 2.0f; // highest multiplier of the damage a hunter's gun does
    static constexpr float kMinSpawnHealth = 0.2f; // lowest multiplier of a hunter's health
    static constexpr float kMaxSpawnHealth = 3.0f; // highest multiplier of a hunter's health

    std::int32_t count = 0;                       // hunters wanted on the map
    SkillChoice skill = SkillChoice::Varied;
    Temper temper = Temper::Varied;
    std::uint8_t weaponKind = 0;                  // 0 the host's weapon, 1 one named weapon, 2 any weapon of a mod
    std::string weapon;                           // the weapon id for kind 1
    std::string weaponMod;                        // the mod id for kind 2
    float damageDealt = 0.5f;                     // multiplier of the damage a hunter's own gun does
    float damageTaken = 1.0f;                     // multiplier of the damage creatures' jaws do to any hunter
    float health = 1.0f;                          // multiplier of a hunter's starting and greatest health

    bool operator==(const DummyHunterSettings&) const = default;
};
