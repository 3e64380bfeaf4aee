// Whether a square terrain texture repeats cleanly: how strongly its opposite edges differ
// compared with neighbouring columns and rows inside it.
#pragma once
#include <cstdint>
#include <vector>

struct TextureTileability {
    enum Kind : std::int32_t { Repeats = 0, EdgeBandLeftRight = 1, EdgeBandTopBottom = 2, Corner = 3 };

    Kind kind = Repeats;
    float seamRatioLeftRight = 0.0f; // wrap seam between last and first column / mean interior column seam
    float seamRatioTopBottom = 0.0f; // wrap seam between last and first row / mean interior row seam
};

// rgba: side x side texels, row-major, R G B A (alpha ignored). A seam is strong when its ratio is at
// least the threshold. A side of 1 or less, or too few bytes, gives Repeats with zero ratios.
TextureTileability analyseTextureTileability(const std::vector<std::uint8_t>& rgba, int side, float threshold);
std::vector<TextureTileability> analyseTextureTileability(const std::vector<std::vector<std::uint8_t>>& images,
                                                          int side, float threshold);
// "repeats", "edge band (tiles left-right only)", ...; empty for a value outside the four kinds.
const char* tileabilityKindLabel(TextureTileability::Kind kind);
