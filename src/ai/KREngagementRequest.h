// What the engagement director is handed each frame: the players (living or dead) and every
// creature's request to attack one of them.
#pragma once
#include <cstdint>
#include <glm/vec3.hpp>

struct KREngagementPlayer {
    std::uint8_t id = 0;
    glm::vec3 position{0.0f};
    bool alive = true;
    float health = 100.0f;
};

struct KREngagementRequest {
    std::uint64_t creature = 0;
    std::uint8_t player = 0;   // the target
    float cost = 1.0f;
    float distance = 0.0f;     // on the ground plane, to the target
    bool budgeted = true;      // false: granted at once, still counted
    std::uint32_t pack = 0;    // 0 for none
};
