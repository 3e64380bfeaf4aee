// The seeded weather of a generated sky: one 32-bit seed picks a regime and, per cloud kind, a base
// cover and a time phase; amount turns these, the sun's height, the weather and the elapsed time
// into how much of each kind of cloud the sky holds (0..1).
#pragma once
#include <array>
#include <cstdint>

class KRSkyComposition {
public:
    enum Regime : int { Clear = 0, FairCumulus = 1, Mackerel = 2, CirrusStreaks = 3, Layered = 4 };
    static constexpr int kKinds = 8;    // cirrus .. cumulus; kind 8 is a layer of no named kind
    static const std::array<std::array<float, kKinds>, 5> regimeWeight;

    struct Inputs {
        float sunHeight = 0.0f;      // y of the unit direction to the sun; -0.5 on a fixed night
        float weatherCover = 0.0f;
        float snowShare = 0.0f;
        float elapsedSeconds = 0.0f; // since the composition's clock started
    };

    explicit KRSkyComposition(std::uint32_t seed);

    // The regime's name as logged.
    static const char* regimeName(Regime regime);
    float amount(int kind, const Inputs& inputs) const;
    // The seeded draws: advances the state by one xorshift32 step and returns it.
    static std::uint32_t xorshift32(std::uint32_t& state);

    std::uint32_t seed = 0;
    Regime regime = Clear;
    float strength = 0.0f;
    std::array<float, kKinds> cover{};
    std::array<float, kKinds> phase{}; // 0..1000
};
