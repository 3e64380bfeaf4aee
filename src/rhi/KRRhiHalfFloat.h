// Packing of three-float texels into the four-channel half-float layout (RGBA16F) that
// textures of float data are uploaded in.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads texelCount texels of three floats each from source and writes four half floats per
// texel to destination (x, y, z, then 0). Rounds to nearest with ties to even; magnitudes of
// 65536 and above become infinity, a NaN becomes the quiet NaN 0x7E00 (sign kept), values too
// small for a half subnormal become signed zero.
void KRRhiPackRGB32FToRGBA16F(const float* source, std::size_t texelCount, std::uint16_t* destination);

// One float as a half float, rounded the same way.
std::uint16_t KRRhiFloatToHalf(float value);
