// Rotation-proof edges for repeating terrain textures: the ground turns its tiles by multiples of
// 90 degrees, so a repeating texture gets an edge band that is the same on all four sides.
#pragma once
#include <cstdint>
#include <vector>

namespace KRTerrainSeamBorder {

// Mean over red, green and blue of the slope of a plane fitted to the 8 x 8 cell means of an RGBA8
// square of the given side (at least 8): how much the texture brightens from one side to the other.
float crossTileGradient(const std::vector<std::uint8_t>& rgba, int side);

// Blends a band of bandWidth texels along every edge (fully replaced within fullWidth of the edge)
// so that the border reads the same under every quarter turn. Alpha is left alone; the image keeps
// its mean and contrast.
void apply(std::vector<std::uint8_t>& rgba, int side, int bandWidth, int fullWidth);

} // namespace KRTerrainSeamBorder
