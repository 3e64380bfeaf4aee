#include "legacy/KRTextureTileability.h"

#include <algorithm>
#include <cstdlib>

namespace {

int texelDifference(const std::uint8_t* a, const std::uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Mean texel difference along the seam between column a and column b (over all rows).
double columnSeam(const std::uint8_t* rgba, int side, int a, int b)
{
    long long sum = 0;
    for (int y = 0; y < side; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * side * 4;
        sum += texelDifference(row + a * 4, row + b * 4);
    }
    return static_cast<double>(sum) / (3.0 * side);
}

// Mean texel difference along the seam between row a and row b (over all columns).
double rowSeam(const std::uint8_t* rgba, int side, int a, int b)
{
    long long sum = 0;
    const std::uint8_t* rowA = rgba + static_cast<std::size_t>(a) * side * 4;
    const std::uint8_t* rowB = rgba + static_cast<std::size_t>(b) * side * 4;
    for (int x = 0; x < side; ++x) sum += texelDifference(rowA + x * 4, rowB + x * 4);
    return static_cast<double>(sum) / (3.0 * side);
}

} // namespace

TextureTileability analyseTextureTileability(const std::vector<std::uint8_t>& rgba, int side, float threshold)
{
    TextureTileability result;
    if (side <= 1 || rgba.size() < static_cast<std::size_t>(side) * side * 4) return result;
    const std::uint8_t* pixels = rgba.data();
    double interiorColumns = 0.0;
    double interiorRows = 0.0;
    for (int i = 0; i + 1 < side; ++i) {
        interiorColumns += columnSeam(pixels, side, i, i + 1);
        interiorRows += rowSeam(pixels, side, i, i + 1);
    }
    interiorColumns /= side - 1;
    interiorRows /= side - 1;
    result.seamRatioLeftRight = static_cast<float>(columnSeam(pixels, side, side - 1, 0) / std::max(interiorColumns, 0.001));
    result.seamRatioTopBottom = static_cast<float>(rowSeam(pixels, side, side - 1, 0) / std::max(interiorRows, 0.001));
    const int kind = (result.seamRatioLeftRight >= threshold ? 2 : 0) + (result.seamRatioTopBottom >= threshold ? 1 : 0);
    result.kind = static_cast<TextureTileability::Kind>(kind);
    return result;
}

std::vector<TextureTileability> analyseTextureTileability(const std::vector<std::vector<std::uint8_t>>& images,
                                                          int side, float threshold)
{
    std::vector<TextureTileability> results;
    results.reserve(images.size());
    for (const auto& image : images) results.push_back(analyseTextureTileability(image, side, threshold));
    return results;
}

const char* tileabilityKindLabel(TextureTileability::Kind kind)
{
    switch (kind) {
    case TextureTileability::Repeats: return "repeats";
    case TextureTileability::EdgeBandLeftRight: return "edge band (tiles left-right only)";
    case TextureTileability::EdgeBandTopBottom: return "edge band (tiles top-bottom only)";
    case TextureTileability::Corner: return "corner (does not repeat)";
    }
    return "";
}
