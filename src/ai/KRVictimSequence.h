// The death sequence of a hunter's body after a creature killed him: an opening clip for a while,
// a final clip, and what follows (the body is fed on, falls as a ragdoll or goes away). Worked out
// from the killer's "victimBody" settings, the kill type it chose and the victim's body model.
#pragma once
#include "ai/KRKillType.h"
#include "network/core/NetworkCallbacks.h"

#include <cstdint>
#include <string>
#include <vector>

struct ClassicAIConfig;
class V2CarFile;

struct KRVictimSequence {
    std::string clip;
    std::int32_t duration = 0;   // milliseconds the opening clip lasts
    bool loops = true;           // it loops for the configured duration; not when measured
    std::string finalClip;
    std::int32_t then = 0;       // 0 feed, 1 ragdoll, 2 despawn

    // The kill type and the model may be null. What follows the clip is taken from the kill type
    // only when the model confirms the clip with a length.
    static KRVictimSequence resolve(const ClassicAIConfig& config, const KRKillType* killType, const V2CarFile* model);

    std::vector<Network::NetworkCallbacks::DeathAnimStage> stages() const;
    // 8 for a ragdoll, 16 for a despawn, else 0.
    std::int32_t bodyFlags() const;
};
