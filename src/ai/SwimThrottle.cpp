#include "ai/SwimThrottle.h"

#include <algorithm>
#include <cmath>

namespace locomotion {
namespace {

constexpr float kCoastSeconds = 2.2f;
constexpr float kDriveSeconds = 1.2f;
constexpr float kOverspeedSeconds = 0.35f;
constexpr float kStill = 0.001f;

struct Limits {
    float dt;       // never negative
    float cruise;   // g
    float sprint;   // a, at least the cruise
    float depth;    // b, 0 … 1
    float burstTop() const { return sprint * depth; }
};

float settled(float speed)
{
    return std::fabs(speed) < kStill ? 0.0f : speed;
}

// Eases toward the target; anything faster than the burst top sheds its excess quickly.
void easeToward(float& speed, float target, float seconds, const Limits& limits)
{
    const float constant = std::fabs(speed) > limits.burstTop() + 0.0001f ? kOverspeedSeconds : seconds;
    speed = settled(speed + (target - speed) * (1.0f - std::exp(-limits.dt / constant)));
}

} // namespace

bool SwimThrottle::step(const Input& input)
{
    const float cruise = std::max(input.cruiseSpeed, 0.001f);
    const Limits limits{std::max(input.dt, 0.0f), cruise, std::max(input.sprintSpeed, cruise),
                        std::clamp(input.depthFactor, 0.0f, 1.0f)};
    const float burstTop = limits.burstTop();
    bool started = false;
    if (!input.forward && !input.backward) {
        bursting = false;
        easeToward(speed, 0.0f, kCoastSeconds, limits);
    } else if (input.backward) {
        bursting = false;
        carrySpeed = 0.0f;
        easeToward(speed, -0.4f * limits.cruise * limits.depth, kDriveSeconds, limits);
    } else {
        if (!bursting && input.sprint && input.canSprint && speed < 0.9f * limits.sprint) {
            bursting = true;
            speed = std::max(speed, speed + (burstTop - speed) * 0.45f);
            burstAccel = std::max(burstTop - speed, 0.25f * limits.sprint) / 1.2f;
            started = true;
        }
        if (bursting) {
            if (burstTop > speed) {
                speed = settled(std::min(speed + burstAccel * limits.dt, burstTop));
            } else {
                easeToward(speed, burstTop, kCoastSeconds, limits);
            }
            if (speed >= burstTop - 0.0001f) {
                bursting = false;
                carrySpeed = limits.sprint;
            }
        } else {
            const float target = limits.depth * std::max(limits.cruise, carrySpeed);
            easeToward(speed, target, speed < target ? kDriveSeconds : kCoastSeconds, limits);
        }
    }
    if (!input.forward) carrySpeed = std::min(carrySpeed, std::max(speed, 0.0f) / std::max(limits.depth, 0.001f));
    return started;
}

} // namespace locomotion
