// The ring a creature walks around a hunter while it waits for its turn to attack: it circles at
// the hold radius for a while, closes in, backs off to the ring and circles again. Leaving the
// ring's reach makes it idle until the creature comes back within it.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>

class KRHoldPattern {
public:
    enum Mode : std::int32_t { Idle = 0, Circling = 1, ClosingIn = 2, BackingOff = 3 };

    // Where to go this frame; inactive while idle (the goal is then the centre).
    struct Step {
        glm::vec2 goal{0.0f};       // x, z
        float speedFactor = 1.0f;
        bool active = false;
        std::int32_t mode = Idle;
    };

    // One step from the creature's position (x, z) around the centre (x, z): radius is the hold
    // ring's (world units), reach the length that scales the margins (a tile), random a draw in
    // [0, 1).
    Step step(const glm::vec2& position, const glm::vec2& centre, float radius, float reach, double now,
              double random);
    void reset() { *this = KRHoldPattern{}; }

    std::int32_t mode() const { return m_mode; }
    float direction() const { return m_direction; }
    double circleEnd() const { return m_circleEnd; }

private:
    struct Ring {
        glm::vec2 centre{0.0f};
        glm::vec2 away{0.0f, 1.0f};   // unit direction from the centre to the creature
        float distance = 0.0f;
        float radius = 0.0f;
        float margin = 0.0f;
        float reach = 0.0f;
        glm::vec2 onRing() const { return centre + away * radius; }
    };

    Step idleStep(const Ring& ring, double now, double draw);
    Step closingInStep(const Ring& ring, double now);
    Step backingOffStep(const Ring& ring, double now, double draw);
    Step circlingStep(const Ring& ring, double now);
    void startCircling(double now, double draw);
    Step goIdle(const Ring& ring);
    static Step toward(const glm::vec2& goal, std::int32_t mode);

    std::int32_t m_mode = Idle;
    double m_stateTime = 0.0;
    double m_circleEnd = 0.0;
    float m_direction = 1.0f;
};
