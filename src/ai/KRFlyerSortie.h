// One dive run of a flyer at a hunter, free of the creature: it runs out until there is room,
// comes down a straight slope at the ordered angle, passes level through the hunter (striking him
// once when the run is a knock or a grab), carries a grabbed hunter up until it lets go, then
// breaks to one side and climbs back home. Each frame takes a snapshot and gives a steering command.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRFlyerSortie {
public:
    enum State : std::uint8_t { Idle = 0, RunOut = 1, Dive = 2, Carry = 3, Break = 4 };
    enum Kind : std::uint8_t { Pass = 0, Knock = 1, Grab = 2 };

    struct Order {
        std::uint8_t hunter = 0;
        std::uint8_t kind = Pass;
        float angle = 45.0f;         // degrees below level, 20..70
        float speed = 1.0f;          // on the slope and through, times the flyer's own, 1..6
        float pace = 1.6f;           // running out and breaking away, 0.5..6
        float height = 0.0f;         // of the level run above the hunter's feet
        float room = 96.0f;          // length of the level run before the hunter, at least 16
        float damage = 0.0f;
        float carryHeight = 0.0f;    // above the grab point where a grab lets go
        float carryClimb = 1.0f;     // units a second while carrying, at least 1
        float carryPace = 0.8f;      // 0.1..3
        float carrySeconds = 0.5f;   // a grab lets go after this long, at least 0.5
        std::int8_t breakSide = 0;   // -1, 0 or 1
    };

    struct Input {
        glm::vec3 flyer{0.0f};
        glm::vec2 look{0.0f, 1.0f};
        bool targetValid = false;
        glm::vec3 target{0.0f};      // the hunter's feet
        float ground = 0.0f;
        float homeHeight = 0.0f;
        glm::vec2 returnPoint{0.0f}; // x, z
        float cruiseSpeed = 70.0f;   // units a second
        double now = 0.0;
        double dt = 0.0;
    };

    struct Output {
        std::uint8_t state = Idle;
        glm::vec2 steer{0.0f};       // x, z
        float targetHeight = 0.0f;
        float climbRate = 0.0f;
        float sinkRate = 0.0f;
        float speedMultiple = 1.0f;
        bool strike = false;         // passed through the hunter now
        bool release = false;        // a carry ends now
    };

    // Starts a run when idle, with the order's limits applied.
    bool begin(const Order& order, const Input& input);
    Output step(const Input& input);
    // The grab landed at that time: carry the hunter up to that height.
    void startCarry(double since, float top);
    // A hit ends the run at once.
    void abort();

    bool running() const { return state != Idle; }
    const Order& order() const { return m_order; }

    std::uint8_t state = Idle;
    float startHeight = 0.0f;
    float closest = 1.0e9f;
    float carryTop = 0.0f;
    bool struck = false;
    bool released = false;
    double stateTime = 0.0;

private:
    void enter(std::uint8_t next, double now);
    void enterBreak(const Input& input);
    void runOut(const Input& input, float r, float level, Output& out);
    void dive(const Input& input, float r, float level, Output& out);
    void carry(const Input& input, Output& out);
    void breakAway(const Input& input, Output& out);
    bool passesThrough(const Input& input) const;

    Order m_order;
    glm::vec3 m_previous{0.0f};
    glm::vec2 m_breakHeading{0.0f, 1.0f};
};
