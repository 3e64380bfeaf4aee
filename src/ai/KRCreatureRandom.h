// A creature's own random stream: seeded from the session's seed and the creature's id, so a
// creature draws the same numbers whichever thread runs it and in whatever order creatures run.
#pragma once
#include <cstdint>
#include <random>

class KRCreatureRandom {
public:
    // The seed every stream made from now on starts from; 0 until a session sets it.
    static void setSessionSeed(std::uint64_t seed);
    static std::uint64_t sessionSeed();

    explicit KRCreatureRandom(std::uint64_t uniqueId);

    // Uniform in [0, 1).
    double uniform();
    // Uniform integer in [low, high]; low when the bounds cross.
    std::int64_t between(std::int64_t low, std::int64_t high);
    // Uniform angle in [0, 2π).
    float angle();

private:
    std::mt19937_64 m_engine;
};
