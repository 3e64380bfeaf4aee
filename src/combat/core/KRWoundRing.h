// Chooses the slot a new wound takes in a model's ring of impact slots: bullets and darts never
// displace a live burn while another slot is free, and nearby burns merge into one.
#pragma once
#include "combat/core/KRWoundSlot.h"

#include <glm/vec3.hpp>

class KRWoundRing {
public:
    static constexpr std::int32_t kBurn = 2;

    struct Placement {
        int slot = 0;
        bool merge = false;
    };

    static Placement place(const KRWoundSlot* slots, int count, int cursor, std::int32_t kind,
                           const glm::vec3& restPosition, float gateRadius);
    // The gate of a burn widened by a merged one: min(max(a, 3b), max(a, b) + 0.15 min(a, b)).
    static float mergedGate(float oldGate, float newGate);

private:
    static Placement placeBurn(const KRWoundSlot* slots, int count, int cursor, const glm::vec3& restPosition,
                               float gateRadius);
};
