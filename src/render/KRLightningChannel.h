// The jagged channel of a lightning bolt with its branches, in a flat frame (x across, y from the
// ground at 0 to the cloud base at 1), made deterministically from the bolt id alone.
#pragma once
#include <glm/vec2.hpp>

#include <random>
#include <vector>

class KRLightningChannel {
public:
    struct Path {
        std::vector<glm::vec2> points;
        std::vector<float> brightness; // one per point, 0..1
        float width = 1.0f;            // 1.0 main channel, 0.55 branch, 0.35 sub-branch
        bool branch = false;
    };

    // The main channel first, then the branches (each sub-branch before its branch).
    static std::vector<Path> generate(unsigned seed);
    // Whether the bolt shows a channel at all: 85 % of the nearest bolts, 50 % of the farthest.
    static bool showsChannel(unsigned id, float distance);

private:
    class Rng {
    public:
        explicit Rng(unsigned seed) : m_engine(seed) {}
        float unit() { return static_cast<float>(m_engine() >> 8) / 16777216.0f; }

    private:
        std::mt19937 m_engine;
    };

    static std::vector<glm::vec2> displace(glm::vec2 a, glm::vec2 b, int levels, float roughness, Rng& rng);
    static Path shoot(glm::vec2 start, int side, float angle, float length, int levels, float brightness, float width,
                      Rng& rng);
};
