// A creature's pose at a past time, as the host's hit history keeps it for lag compensation:
// where it stood, how it was turned and bent, and the frame of the clip it played.
#pragma once
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

class KRAnimation;

struct KRRewindAIPose {
    glm::vec3 position{0.0f};          // world units
    float yaw = 0.0f;                  // radians
    float pitch = 0.0f;
    float roll = 0.0f;
    float bend = 0.0f;                 // body bend
    std::weak_ptr<KRAnimation> clip;   // may have been released since
    std::int32_t frameA = 0;
    std::int32_t frameB = 0;
    float blend = 0.0f;                // fraction from frameA toward frameB
};
