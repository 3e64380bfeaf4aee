// One impact of a projectile on a body: what was hit (a creature or a player) and whether the
// impact brings wound handling of its own.
#pragma once
#include <cstdint>

class KRClassicAIController;

struct KRProjectileImpact {
    static constexpr std::uint8_t kCreatureTarget = 255;

    std::uint8_t targetPlayerId = kCreatureTarget;   // 255: the target is a creature
    KRClassicAIController* creature = nullptr;       // the creature hit, when known here
    std::uint64_t creatureId = 0;                    // the creature's unique id
    bool handlesWound = false;                       // the impact records its own wound
};
