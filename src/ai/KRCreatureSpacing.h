// Keeps creatures of a herd or a crowd from standing inside each other. Every eligible creature is
// a flat capsule (a segment along its heading with a radius); pairs closer than their comfort
// distance are found with a uniform grid and nudged apart, heavier ones less. The push is a soft
// correction blended over time and capped per creature and step; a pinned creature never moves.
// Main thread, once per spawn controller update.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

class KRClassicAIController;

class KRCreatureSpacing {
public:
    struct Body {
        glm::vec2 position{0.0f};   // body centre on the ground plane (x, z)
        glm::vec2 axis{0.0f, 1.0f}; // unit heading (sin heading, cos heading)
        float halfLength = 0.0f;    // half the centre segment
        float radius = 0.0f;
        float bottom = 0.0f, top = 0.0f;
        float mass = 1.0f;          // share of the push: heavier moves less
        bool pinned = false;        // never moved; its partner takes the whole push
        float maxStep = 0.0f;       // largest correction in one step; 0 or less: the step's default
    };
    struct Step {
        float setback = 0.3f;       // extra comfort as a share of the summed radii
        float gain = 0.0f;          // share of the remaining gap closed per step
        float defaultMaxStep = 0.0f;
    };
    struct Stats {
        std::int32_t pairs = 0;     // inside their comfort distance
        std::int32_t clipping = 0;  // overlapping
        float deepest = 0.0f;       // largest overlap as a share of the summed radii
    };
    struct Tuning {
        bool enabled = true;
        float setback = 0.3f;
    };
    using CreatureList = std::vector<std::unique_ptr<KRClassicAIController>>;

    static constexpr float kCellSize = 48.0f;
    static constexpr float kMinCorrection = 0.01f;
    static constexpr double kLogInterval = 0.5;

    void apply(const CreatureList& creatures, const Tuning& tuning, double elapsed);

    static std::vector<glm::vec2> resolve(const std::vector<Body>& bodies, const Step& step, Stats* stats = nullptr);
    static float segmentDistance(const Body& a, const Body& b, glm::vec2& normal);
    static float gainFor(double elapsed);
    static float formationSpacing(float halfLength, float radius, float setback);
    // The creature's capsule, or nothing when it takes no part (dead, flying, dormant, no width).
    static bool bodyOf(const KRClassicAIController& creature, double elapsed, Body& body);

private:
    void gather(const CreatureList& creatures, double elapsed);
    void log(const Tuning& tuning, double elapsed);

    bool logRequested = std::getenv("KR_SPACING_LOG") != nullptr;   // read once, when made
    double logClock = 0.0;
    std::vector<Body> bodies;
    std::vector<KRClassicAIController*> controllers;
};
