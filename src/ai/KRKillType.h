// One way for a creature to finish its victim: its own clip, the victim's clip, what happens
// to the body afterwards, and how likely it is among the creature's other ways.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct KRKillType {
    enum class Then { Feed = 0, Ragdoll = 1, Despawn = 2 };

    std::string animation;         // the creature's clip
    std::string victimAnimation;   // the victim's clip, may be empty
    Then then = Then::Feed;
    float weight = 1.0f;           // relative chance, not negative

    // The record's "killTypes" list in order. Entries without a clip, with an unknown "then" or a
    // negative weight are logged and skipped, as is a "killTypes" that is no array. A present
    // member of the wrong type raises KRConfigTypeError naming "killTypes[<index>].<key>".
    static std::vector<KRKillType> parse(const nlohmann::json& record, const std::string& name);
    // The index chosen by a uniform `u` in 0..1, or -1 when no entry has a positive weight.
    static int pick(const std::vector<KRKillType>& types, float u);
    static const char* thenName(Then then);

    bool operator==(const KRKillType&) const = default;
};
