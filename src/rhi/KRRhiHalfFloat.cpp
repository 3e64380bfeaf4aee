#include "rhi/KRRhiHalfFloat.h"

#include <cstring>

namespace {

// value >> shift, rounded to nearest with ties to even on the bits shifted out (shift ≥ 1).
std::uint32_t shiftRoundingToEven(std::uint32_t value, unsigned shift)
{
    const std::uint32_t kept = value >> shift;
    const std::uint32_t dropped = value & ((1u << shift) - 1u);
    const std::uint32_t half = 1u << (shift - 1u);
    return (dropped > half || (dropped == half && (kept & 1u))) ? kept + 1u : kept;
}

std::uint16_t toHalf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 255) {
        return static_cast<std::uint16_t>(sign | (mantissa == 0 ? 0x7C00u : 0x7E00u));
    }
    if (exponent >= 143) {
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    }
    if (exponent >= 113) {
        // A carry out of the mantissa runs into the exponent, up to infinity.
        const std::uint32_t normal = ((exponent - 112) << 23) | mantissa;
        return static_cast<std::uint16_t>(sign | shiftRoundingToEven(normal, 13));
    }
    if (exponent >= 102) {
        return static_cast<std::uint16_t>(sign | shiftRoundingToEven(mantissa | 0x800000u, 126 - exponent));
    }
    return static_cast<std::uint16_t>(sign);
}

} // namespace

void KRRhiPackRGB32FToRGBA16F(const float* source, std::size_t texelCount, std::uint16_t* destination)
{
    for (std::size_t texel = 0; texel < texelCount; ++texel) {
        const float* in = source + texel * 3;
        std::uint16_t* out = destination + texel * 4;
        out[0] = toHalf(in[0]);
        out[1] = toHalf(in[1]);
        out[2] = toHalf(in[2]);
        out[3] = 0;
    }
}

std::uint16_t KRRhiFloatToHalf(float value)
{
    return toHalf(value);
}
