// The rules a host chooses for a multiplayer hunt (player damage, respawning, weather, wildlife,
// computer hunters, loadout limits, a mission) and the computer hunters' own rules. Both live as
// plain keys in a JSON object: the "multiplayer" section, or the "session" object of a preset.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/core/DummyHunterSettings.h"

struct KRHostBotRules {
    enum class PoacherMode : std::uint8_t { Roaming = 0, Off = 1, Fixed = 2 };

    static constexpr std::int32_t kMaxCount = 32;

    PoacherMode poachers = PoacherMode::Roaming;
    std::int32_t count = 4;                       // computer hunters, 1 to kMaxCount
    DummyHunterSettings::SkillChoice skill = DummyHunterSettings::SkillChoice::Varied;
    DummyHunterSettings::Temper temper = DummyHunterSettings::Temper::Varied;
    float damageDealt = 0.5f;                     // multiplier of the damage they deal
    float health = 1.0f;                          // multiplier of their health

    // "varied", "novice", "advanced", "expert" by value; values above 3 name the last entry.
    static const char* skillKey(DummyHunterSettings::SkillChoice skill);
    // "varied", "patient", "steady", "reckless" by value; values above 3 name the last entry.
    static const char* temperKey(DummyHunterSettings::Temper temper);

    // Rules of an object, with the count, damage and health limits applied; a non-object, or a
    // text key holding another JSON type, keeps that key's default.
    static KRHostBotRules fromJson(const nlohmann::json& value);
    // The first of "poachers", "skill" and "temper" that is present but not a string, else null.
    static const char* mistypedText(const nlohmann::json& value);
    // Exactly "poachers", "count", "skill", "temper", "damageDealt" and "health".
    nlohmann::json toJson() const;

    bool operator==(const KRHostBotRules&) const = default;
};

class KRHostSessionRules {
public:
    enum class PlayerDamage : std::uint8_t { Off = 0, On = 1, Share = 2, Reflect = 3 };
    enum class WeatherChoice : std::uint8_t { Map = 0, Clear = 1, Rain = 2, Snow = 3 };

    static constexpr float kMinRespawnSeconds = 0.5f;
    static constexpr float kMaxRespawnSeconds = 60.0f;
    static constexpr float kMaxSpawnProtectionSeconds = 25.0f;
    static constexpr std::int32_t kMaxCarriedLimit = 9;
    static constexpr float kMinBoost = 0.25f;    // lowest ammunition and health multiplier
    static constexpr float kMaxBoost = 4.0f;     // highest ammunition and health multiplier

    PlayerDamage playerDamage = PlayerDamage::Off;
    bool playerLocations = true;                 // players see each other on the map
    bool damageTracker = false;
    float respawnSeconds = 10.0f;
    bool randomLanding = false;                  // respawn at a random place instead of a chosen one
    float spawnProtectionSeconds = 0.0f;
    WeatherChoice weather = WeatherChoice::Map;
    float weatherIntensity = 0.6f;               // 0.05 to 1
    std::optional<bool> dayCycle;
    bool opening = true;                         // the opening cinematic plays
    std::int32_t density = 0;                    // creature density scale; 0 = none chosen
    bool bonusAnimals = true;
    bool animalCall = true;
    std::optional<float> animalDamage;           // multiplier of the damage animals deal
    std::optional<KRHostBotRules> bots;
    std::optional<std::vector<std::string>> startingWeapons; // weapon names
    std::int32_t maxCarried = 0;                 // limit on carried weapons, 0 to kMaxCarriedLimit
    float playerAmmo = 1.0f;                     // multiplier
    float playerHealth = 1.0f;                   // multiplier
    std::optional<bool> fallDamage;
    std::string mission;                         // mission id, empty for none
    nlohmann::json missionSettings = nlohmann::json::object();

    // "low", "normal", "high" or "extreme" for the first level not below the density.
    static const char* densityKey(std::int32_t density);

    // Rules of an object, clamped; a non-object gives the defaults. A wrongly typed key keeps its
    // default, except that "bots" with a mistyped text is left out with a problem appended.
    static KRHostSessionRules fromJson(const nlohmann::json& value, std::vector<std::string>* problems = nullptr);
    // Writes the rules' keys into the object (made one when it is not), erasing the keys of unset
    // members and leaving every other key alone. Does not clamp.
    void writeTo(nlohmann::json& object) const;
    // Brings every field into its range.
    void clamp();

    bool operator==(const KRHostSessionRules&) const = default;
};
