#include "render/core/KRSkyComposition.h"

#include <algorithm>
#include <cmath>

namespace {

float unitDraw(std::uint32_t draw)
{
    return static_cast<float>(draw & 0xFFFFFFu) / 16777216.0f;
}

// clamp(x, 0, 1) faded to x² (3 − 2x).
float ss(float x)
{
    x = std::clamp(x, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

float hashedStep(float n)
{
    const float s = std::sin(n * 127.1f + 311.7f) * 43758.547f;
    return s - std::floor(s);
}

// 0.5 .. 1.1, drifting over a quarter hour.
float slowVariation(float elapsedSeconds, float phase)
{
    const float t = elapsedSeconds / 900.0f + phase;
    const float i = std::floor(t);
    const float f = t - i;
    const float n = hashedStep(i) + (hashedStep(i + 1.0f) - hashedStep(i)) * f * f * (3.0f - 2.0f * f);
    return 0.5f + 0.6f * n;
}

} // namespace

const std::array<std::array<float, KRSkyComposition::kKinds>, 5> KRSkyComposition::regimeWeight{{
    {0.6f, 0.1f, 0.2f, 0.0f, 0.2f, 0.2f, 0.1f, 0.4f},
    {0.7f, 0.2f, 0.3f, 0.1f, 0.5f, 0.3f, 0.4f, 1.0f},
    {0.6f, 0.3f, 1.0f, 0.1f, 0.9f, 0.2f, 0.3f, 0.5f},
    {1.0f, 0.5f, 0.4f, 0.1f, 0.4f, 0.2f, 0.3f, 0.5f},
    {0.5f, 0.7f, 0.3f, 0.8f, 0.6f, 0.5f, 1.0f, 0.3f},
}};

KRSkyComposition::KRSkyComposition(std::uint32_t seedValue) : seed(seedValue)
{
    std::uint32_t x = seedValue;
    regime = static_cast<Regime>(xorshift32(x) % 5u);
    for (int kind = 0; kind < kKinds; ++kind) {
        cover[static_cast<std::size_t>(kind)] = unitDraw(xorshift32(x));
        phase[static_cast<std::size_t>(kind)] = unitDraw(xorshift32(x)) * 1000.0f;
    }
    const float j = unitDraw(xorshift32(x));
    const float low = regime == Clear ? 0.03f : regime == Layered ? 0.5f : 0.15f;
    const float high = regime == Clear ? 0.4f : 1.0f;
    strength = low + (high - low) * j * std::sqrt(j);
}

const char* KRSkyComposition::regimeName(Regime regime)
{
    static constexpr const char* kNames[] = {"clear", "fair cumulus", "mackerel", "cirrus streaks", "layered"};
    return kNames[std::clamp(static_cast<int>(regime), 0, 4)];
}

float KRSkyComposition::amount(int kind, const Inputs& inputs) const
{
    if (kind < 0 || kind >= kKinds) {
        return 1.0f;
    }
    const auto k = static_cast<std::size_t>(kind);
    const float s = std::clamp(inputs.sunHeight, -1.0f, 1.0f);
    const float c = std::clamp(inputs.weatherCover, -1.0f, 1.0f);
    const float day = ss((s + 0.05f) * 4.0f);
    const float low = 1.0f - ss((s - 0.3f) / 0.4f);
    const float dayLow = day * low;
    const float weight = regimeWeight[static_cast<std::size_t>(regime)][k];
    const float presence = std::max(ss((cover[k] - 0.25f) / 0.4f), (weight - 0.55f) * 1.4f);
    const float base = strength * weight * presence * slowVariation(inputs.elapsedSeconds, phase[k]);
    float result = 0.0f;
    switch (kind) {
    case 0: result = base * (1.0f + 0.6f * ss(c / 0.35f)); break;
    case 1: result = std::max(base, ss((c - 0.1f) / 0.35f)); break;
    case 2: result = base * (0.6f + 0.4f * dayLow) * (1.0f - ss((c - 0.45f) / 0.3f)); break;
    case 3: result = std::max(base, ss((c - 0.3f) / 0.35f)); break;
    case 4: result = base * (0.5f + 0.5f * dayLow) * (1.0f - ss((c - 0.55f) / 0.3f)); break;
    case 5: result = base * (0.3f + 0.7f * (1.0f - ss((s - 0.05f) * 4.0f))); break;
    case 6: result = std::max(base * (0.7f + 0.3f * low) * (1.0f + 0.35f * (1.0f - day)), 0.8f * ss((c - 0.45f) / 0.35f)); break;
    default: result = base * (0.05f + 0.95f * ss((s - 0.05f) / 0.4f)) * (1.0f - ss((c - 0.4f) / 0.3f)); break;
    }
    return std::clamp(result, 0.0f, 1.0f);
}

std::uint32_t KRSkyComposition::xorshift32(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
