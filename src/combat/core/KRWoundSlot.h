// What the wound ring needs to know of one impact slot.
#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

struct KRWoundSlot {
    std::int32_t kind = 0; // 0 bullet, 1 dart, 2 burn
    float time = -100.0f;  // live when above -50
    glm::vec3 restPosition{0.0f};
    float gateRadius = 0.0f;
};
