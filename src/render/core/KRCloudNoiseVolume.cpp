#include "render/core/KRCloudNoiseVolume.h"

#include <algorithm>
#include <cmath>

namespace {

float latticeValue(int x, int y, int z, std::uint32_t seed)
{
    std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u) ^
                      (static_cast<std::uint32_t>(z) * 83492791u) ^ seed;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return static_cast<float>((h & 0xFFFFFFu) ^ (h >> 15)) / 16777216.0f;
}

float fade(float f)
{
    return f * f * (3.0f - 2.0f * f);
}

int wrap(int cell, int cells)
{
    return ((cell % cells) + cells) % cells;
}

std::uint8_t toByte(float value)
{
    return static_cast<std::uint8_t>(std::min(value * 255.0f + 0.5f, 255.0f));
}

} // namespace

float KRCloudNoiseVolume::periodicNoise(float u, float v, float w, int cells, std::uint32_t seed, const int shift[3])
{
    const float p[3] = {u * static_cast<float>(cells) + static_cast<float>(shift[0]),
                        v * static_cast<float>(cells) + static_cast<float>(shift[1]),
                        w * static_cast<float>(cells) + static_cast<float>(shift[2])};
    int low[3], high[3];
    float f[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float cell = std::floor(p[axis]);
        f[axis] = fade(p[axis] - cell);
        low[axis] = wrap(static_cast<int>(cell), cells);
        high[axis] = wrap(static_cast<int>(cell) + 1, cells);
    }
    const auto corner = [&](bool x, bool y, bool z) {
        return latticeValue(x ? high[0] : low[0], y ? high[1] : low[1], z ? high[2] : low[2], seed);
    };
    const auto along = [&](bool y, bool z) { return corner(false, y, z) + (corner(true, y, z) - corner(false, y, z)) * f[0]; };
    const float near = along(false, false) + (along(true, false) - along(false, false)) * f[1];
    const float far = along(false, true) + (along(true, true) - along(false, true)) * f[1];
    return near + (far - near) * f[2];
}

void KRCloudNoiseVolume::bake(std::vector<std::uint8_t>& bytes)
{
    constexpr std::uint32_t kSeed = 0x78DDE6C4u;
    constexpr int kNoShift[3] = {0, 0, 0};
    constexpr int kFineShift[3] = {3, 5, 7};
    bytes.assign(kBytes, 0);
    std::size_t at = 0;
    for (int z = 0; z < kSide; ++z) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const float u = (static_cast<float>(x) + 0.5f) / kSide;
                const float v = (static_cast<float>(y) + 0.5f) / kSide;
                const float w = (static_cast<float>(z) + 0.5f) / kSide;
                float fractal = 0.0f;
                for (int octave = 0; octave < 3; ++octave) {
                    const float amplitude = 0.5f / static_cast<float>(1 << octave);
                    fractal += amplitude * periodicNoise(u, v, w, 4 << octave, kSeed << octave, kNoShift);
                }
                bytes[at++] = toByte(fractal / 0.875f);
                bytes[at++] = toByte(periodicNoise(u, v, w, 16, kSeed << 2, kFineShift));
            }
        }
    }
}
