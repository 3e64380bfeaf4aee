#include "world/core/KRFoliageWeights.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

using PositionKey = std::array<long long, 3>;

struct PaintSum {
    glm::vec3 colour{0.0f};
    int samples = 0;
};

// Positions on a grid of a thousandth of the largest extent, rounding halves away from zero.
std::vector<PositionKey> positionKeys(const std::vector<glm::vec3>& positions)
{
    glm::vec3 low = positions.front(), high = positions.front();
    for (const glm::vec3& p : positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    const glm::vec3 extent = high - low;
    const float cell = std::max(0.001f * std::max({extent.x, extent.y, extent.z}), 0.000001f);
    std::vector<PositionKey> keys;
    keys.reserve(positions.size());
    for (const glm::vec3& p : positions) {
        const glm::vec3 grid = (p - low) / cell;
        keys.push_back({std::llround(grid.x), std::llround(grid.y), std::llround(grid.z)});
    }
    return keys;
}

int texelCoordinate(float uv, int size)
{
    const float scaled = uv * static_cast<float>(size);
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::min(scaled, static_cast<float>(size - 1)));
}

} // namespace

std::vector<KRFoliageWeights::Part> KRFoliageWeights::bake(const std::vector<glm::vec3>& positions,
                                                           const std::vector<glm::vec2>& uvs, const std::uint8_t* rgba,
                                                           int width, int height)
{
    std::vector<Part> parts(positions.size());
    if (!rgba || width <= 0 || height <= 0 || positions.empty() || uvs.size() != positions.size()) {
        return parts;
    }
    const std::vector<PositionKey> keys = positionKeys(positions);
    std::map<PositionKey, PaintSum> sums;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const int x = texelCoordinate(uvs[i].x, width), y = texelCoordinate(uvs[i].y, height);
        const std::uint8_t* texel = rgba + (static_cast<std::size_t>(y) * width + x) * 4;
        if (texel[3] >= 128) {
            PaintSum& sum = sums[keys[i]];
            sum.colour += glm::vec3(texel[0], texel[1], texel[2]) / 255.0f;
            ++sum.samples;
        }
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const auto found = sums.find(keys[i]);
        if (found == sums.end()) {
            continue;
        }
        const glm::vec3 mean = found->second.colour / static_cast<float>(found->second.samples);
        parts[i] = {mean.r * 1.9f, mean.g, mean.b * 8.0f, true};
    }
    return parts;
}
