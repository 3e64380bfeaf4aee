// The attack run of a predator that does contact damage: it runs at the hunter, and once close and
// facing him charges through him to a point a few tiles beyond, turns round there and comes back
// for the next pass. One per creature; the creature feeds it its place and the hunter's each frame.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

class KRAttackRun {
public:
    enum State : std::int32_t { Approach = 0, RunningThrough = 1, TurningBack = 2 };

    // Where to aim this frame and how much faster than running; active while the run steers.
    struct Step {
        glm::vec2 aim{0.0f};
        float speedFactor = 1.0f;
        bool active = false;
    };

    // One frame of the run. Positions are (x, z) on the ground, yaw the creature's heading, random
    // a uniform number in [0, 1) that places the end of a run when one starts.
    Step step(const glm::vec2& position, float yaw, const glm::vec2& hunter, float tileLength, double now,
              float random);

    std::int32_t state = Approach;
    glm::vec2 runPoint{0.0f};
    glm::vec2 runDirection{0.0f};
    float turnSide = 0.0f;
    double stateStart = 0.0;

private:
    void enter(State next, double now);
};
