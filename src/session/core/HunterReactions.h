// How a hunter reacts to hits as others see it: short stuns and trips by hit name, stumbling and
// the throwback of heavy hits, and which death clip plays for which hit.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct HunterDeathReactions {
    struct Rule {
        std::string clip;                    // the death clip
        std::vector<std::string> zone, side, killer, killerClass, weapon; // empty: no condition
        std::int32_t animal = -1;            // -1 any killer, 1 an animal, 0 not an animal
        float chance = 1.0f;

        bool operator==(const Rule&) const = default;
    };

    bool enabled = true;
    float handoffMs = 250.0f;             // hand-off time to the death clip, 0 or more
    std::vector<Rule> rules = defaultRules();

    // The table used until a configuration gives rules of its own (none: the model's own death clip).
    static std::vector<Rule> defaultRules() { return {}; }

    bool operator==(const HunterDeathReactions&) const = default;
};

struct HunterHitReactions {
    struct Stun {
        float seconds = 0.0f;
        float chance = 1.0f;

        bool operator==(const Stun&) const = default;
    };
    struct Trip {
        float chance = 0.0f;
        float seconds = 0.0f;

        bool operator==(const Trip&) const = default;
    };

    std::map<std::string, Stun> stun;       // by hit name
    std::map<std::string, Trip> trip;       // by hit name
    float stumbleSpeedScale = 1.0f;         // 0..1
    float perPellet = 0.0f;                 // throwback per pellet
    float max = 0.0f;                       // most throwback of one window
    float windowSeconds = 0.0f;
    std::int32_t heavyFrom = 1;             // pellets that make a hit heavy

    bool operator==(const HunterHitReactions&) const = default;
};
