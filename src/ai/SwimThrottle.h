// The speed of a possessed swimmer in tiles per second: eased toward a cruise, a slow reverse
// or a stop, with sprint bursts that are carried on as coasting speed once they end. Shallow
// water scales every speed down by its depth factor.
#pragma once

namespace locomotion {

struct SwimThrottle {
    struct Input {
        float dt = 0.0f;
        bool forward = false;
        bool backward = false;
        bool sprint = false;
        bool canSprint = false;   // stamina allows a burst
        float cruiseSpeed = 1.0f;
        float sprintSpeed = 2.0f;
        float depthFactor = 1.0f;   // 0 … 1
    };

    float speed = 0.0f;        // signed; negative backs off
    float carrySpeed = 0.0f;   // kept after a burst
    bool bursting = false;
    float burstAccel = 0.0f;

    // One step; true exactly when a burst starts in it.
    bool step(const Input& input);
};

} // namespace locomotion
