// The steering behaviours' random draws: a 32-bit Mersenne Twister each behaviour owns, seeded
// by its owner so a creature's choices repeat for a given seed.
#pragma once
#include <random>

namespace ai {

// Uniform in [0, 1): the next 32-bit output times 2^−32.
inline double unitDraw(std::mt19937& engine)
{
    return static_cast<double>(engine()) * (1.0 / 4294967296.0);
}

} // namespace ai
