#include "legacy/KRTerrainSeamBorder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace KRTerrainSeamBorder {

float crossTileGradient(const std::vector<std::uint8_t>& rgba, int side)
{
    constexpr int kCells = 8;
    if (side < kCells || rgba.size() < static_cast<std::size_t>(side) * side * 4) return 0.0f;
    const int cellSide = side / kCells;
    double weight = 0.0;
    std::array<double, 3> slopeX{}, slopeY{};
    for (int row = 0; row < kCells; ++row) {
        for (int col = 0; col < kCells; ++col) {
            std::array<double, 3> mean{};
            for (int y = row * cellSide; y < (row + 1) * cellSide; ++y)
                for (int x = col * cellSide; x < (col + 1) * cellSide; ++x)
                    for (int c = 0; c < 3; ++c) mean[c] += rgba[(static_cast<std::size_t>(y) * side + x) * 4 + c];
            const double centreX = (col + 0.5) / kCells - 0.5;
            const double centreY = (row + 0.5) / kCells - 0.5;
            for (int c = 0; c < 3; ++c) {
                mean[c] /= static_cast<double>(cellSide) * cellSide;
                slopeX[c] += mean[c] * centreX;
                slopeY[c] += mean[c] * centreY;
            }
            weight += centreX * centreX;
        }
    }
    double sum = 0.0;
    for (int c = 0; c < 3; ++c) sum += std::hypot(slopeX[c] / weight, slopeY[c] / weight);
    return static_cast<float>(sum / 3.0);
}

void apply(std::vector<std::uint8_t>& rgba, int side, int bandWidth, int fullWidth)
{
    if (side < 2 || rgba.size() < static_cast<std::size_t>(side) * side * 4) return;
    const int n = std::clamp(bandWidth, 1, side / 2);
    const int e = std::clamp(fullWidth, 0, n);
    const auto texel = [&](int row, int col) { return &rgba[(static_cast<std::size_t>(row) * side + col) * 4]; };

    std::array<double, 3> mean{};
    for (int i = 0; i < side * side; ++i)
        for (int c = 0; c < 3; ++c) mean[c] += rgba[static_cast<std::size_t>(i) * 4 + c];
    for (double& m : mean) m /= static_cast<double>(side) * side;

    // The band: the top rows with the left half mirrored onto the right half.
    std::vector<std::array<float, 3>> band(static_cast<std::size_t>(n) * side);
    const auto bandAt = [&](int r, int c) -> std::array<float, 3>& { return band[static_cast<std::size_t>(r) * side + c]; };
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < side; ++c) {
            const std::uint8_t* source = texel(r, c < side / 2 ? c : side - 1 - c);
            bandAt(r, c) = {float(source[0]), float(source[1]), float(source[2])};
        }
    }
    // Corners symmetric about the diagonal, so neighbouring edges meet in the same texels.
    for (int r = 0; r < n; ++r) {
        for (int k = 0; k < r; ++k) {
            bandAt(r, k) = bandAt(k, r);
            bandAt(r, side - 1 - k) = bandAt(k, r);
        }
    }

    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int d = std::min({y, side - 1 - y, x, side - 1 - x});
            if (d >= n) continue;
            const std::array<float, 3>* sample;
            if (d == y) sample = &bandAt(d, x);
            else if (d == side - 1 - x) sample = &bandAt(d, y);
            else if (d == side - 1 - y) sample = &bandAt(d, side - 1 - x);
            else sample = &bandAt(d, side - 1 - y);
            const double w = d < e ? 1.0 : std::max(1.0 - (d - e + 0.5) / (n - e), 0.0);
            const double norm = std::sqrt(w * w + (1.0 - w) * (1.0 - w));
            std::uint8_t* out = texel(y, x);
            for (int c = 0; c < 3; ++c) {
                const double blended = (w * (*sample)[c] + (1.0 - w) * out[c] - mean[c]) / norm + mean[c];
                out[c] = static_cast<std::uint8_t>(std::lround(std::clamp(blended, 0.0, 255.0)));
            }
        }
    }
}

} // namespace KRTerrainSeamBorder
