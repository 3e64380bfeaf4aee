// A relief normal map derived from a terrain texture's own shading, for textures that come
// without an authored normal map: the band-passed luminance is read as height.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace KRTerrainDerivedRelief {

struct Params {
    float strength = 8.0f;
    int wideBlurRadius = 12; // removes the broad shading
    int fineBlurRadius = 1;  // removes texel noise
    int edgeFadeWidth = 4;   // tilts fade to flat within this many texels of the edges
};

// Per texel of an RGBA8 square of the given side, the surface tilt (x, y), row-major.
std::vector<glm::vec2> tiltField(const std::vector<std::uint8_t>& rgba, int side, const Params& params);

// The RGBA8 levels of the derived normal at outputSide x outputSide down to 1 x 1, level 0 first:
// red = tilt x, green = -tilt y (both mapped from -1..1 to 0..255), blue and alpha 255.
std::vector<std::uint8_t> normalChain(const std::vector<std::uint8_t>& rgba, int sourceSide, int outputSide,
                                      const Params& params);

namespace detail {

// Four running-sum box passes (horizontal, vertical, horizontal, vertical) of window 2 radius + 1,
// edges reflected with the edge texel repeated; a radius below 1 copies.
std::vector<float> blur(const std::vector<float>& values, int side, int radius);
// One box pass along rows (horizontal) or columns.
void boxBlurPass(const std::vector<float>& in, std::vector<float>& out, int side, int radius, bool horizontal);

} // namespace detail

} // namespace KRTerrainDerivedRelief
