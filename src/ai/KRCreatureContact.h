// What a creature's AI decided against a hunter this frame, left on the creature for the contact
// resolver to carry out on the main thread: a strike that lands, the hunters a heavy body crushes,
// and the state of a kill.
#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

// A strike that lands (a bite, a charge, a flyer's dive).
struct KRCreatureContact {
    std::uint8_t player = 0;        // the hunter struck
    float damage = 0.0f;
    bool knocksDown = false;        // takes the hunter off his feet
    glm::vec3 point{0.0f};          // where the blow lands
    bool grab = false;              // a flyer tries to carry the hunter off
    bool hurtOnlyIfDowned = false;  // hurts only when it knocks him down or he ducks
    bool pending = false;
};

// A hunter crushed under a heavy body.
struct KRCreatureCrush {
    std::uint8_t player = 0;
    float fraction = 0.0f;          // share of the hunter's health
    glm::vec3 point{0.0f};
};

// A kill the creature made or is making.
struct KRCreatureKill {
    bool eating = false;            // in the kill-and-eat state over a hunter
    bool pending = false;           // made on contact, not yet carried out
    bool handled = false;           // carried out (or dropped); set until the next kill
    std::uint8_t victim = 0;
    bool trample = false;
    bool atRest = false;            // made standing still: the body gets no push
    // The frame the creature stood in when it killed.
    glm::vec3 position{0.0f};
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
};

// A flyer's dive at a hunter.
struct KRCreatureDive {
    static constexpr std::int32_t kGrab = 2;
    static constexpr std::int32_t kCarry = 3;
    std::int32_t phase = 0;
    double carryStart = 0.0;
    float carryHeight = 0.0f;
    float lift = 0.0f;              // how far the carry climbs above the grab height
};
