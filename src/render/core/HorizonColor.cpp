#include "render/core/HorizonColor.h"

#include "render/core/KRTimeOfDay.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

float horizonLuma(const glm::vec3& c)
{
    return glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f));
}

glm::vec3 towardLuma(const glm::vec3& c, float amount)
{
    return glm::mix(c, glm::vec3(horizonLuma(c)), amount);
}

glm::vec3 duskSky(glm::vec3 c, float k)
{
    c = towardLuma(c * (1.0f - 0.35f * k), 0.2f * k);
    c = glm::mix(c, c * glm::vec3(1.4f, 0.7f, 0.4f), 0.6f * k);
    return glm::mix(c, glm::vec3(0.25f, 0.12f, 0.06f), 0.5f * k);
}

glm::vec3 nightSky(glm::vec3 c, float k)
{
    c = towardLuma(c * (1.0f - 0.7f * k), 0.6f * k);
    return glm::mix(c, glm::vec3(0.04f, 0.05f, 0.09f), 0.8f * k);
}

// Scrubs one border line against the line inside it. at(i, depth) indexes cell i of the line
// at depth 0 (border) or 1 (inner).
template <typename At>
int scrubLine(std::vector<std::uint8_t>& grid, int n, At at)
{
    std::array<bool, 256> present{};
    for (int i = 0; i < n; ++i) {
        present[grid[at(i, 1)]] = true;
    }
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        std::uint8_t& cell = grid[at(i, 0)];
        if (cell != 0 && !present[cell]) {
            cell = grid[at(i, 1)];
            ++changed;
        }
    }
    return changed;
}

} // namespace

int krScrubFogBorderStripes(std::vector<std::uint8_t>& grid, int n)
{
    if (n <= 2 || grid.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) {
        return 0;
    }
    const std::size_t side = static_cast<std::size_t>(n);
    auto index = [side](int x, int y) { return static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x); };
    int changed = 0;
    changed += scrubLine(grid, n, [&](int i, int d) { return index(d, i); });
    changed += scrubLine(grid, n, [&](int i, int d) { return index(n - 1 - d, i); });
    changed += scrubLine(grid, n, [&](int i, int d) { return index(i, d); });
    changed += scrubLine(grid, n, [&](int i, int d) { return index(i, n - 1 - d); });
    return changed;
}

glm::vec3 HorizonColor::mapFadeRgb(const Fades& fades, bool dayColourOnly, int timeOfDay)
{
    glm::vec3 fade = fades.day;
    if (!dayColourOnly && timeOfDay == 2) {
        fade = fades.night;
    } else if (!dayColourOnly && timeOfDay == 1) {
        fade = fades.dawn;
    }
    return glm::clamp(fade / 255.0f, 0.0f, 1.0f);
}

glm::vec3 HorizonColor::skyHorizon(const glm::vec3& fade, int timeOfDay, float mapColourWeight, float weather)
{
    const float k = std::clamp(1.0f - mapColourWeight, 0.0f, 1.0f);
    glm::vec3 c = fade;
    if (timeOfDay == 1) {
        c = duskSky(c, k);
    } else if (timeOfDay >= 2) {
        c = nightSky(c, k);
    }
    const float w = std::clamp(weather, 0.0f, 1.0f);
    if (w > 0.0f) {
        c = towardLuma(c * (1.0f - 0.45f * w), 0.6f * w);
        c = glm::mix(c, glm::vec3(0.45f, 0.48f, 0.52f), 0.7f * w);
    }
    return glm::clamp(c, 0.0f, 1.0f);
}

glm::vec3 HorizonColor::skyHorizonForElevation(const Fades& fades, bool dayColourOnly, float elevationDegrees,
                                               float mapColourWeight, float weather)
{
    const TimeOfDayBracket bracket = timeOfDayBracket(elevationDegrees);
    const auto horizonAt = [&](TimeOfDay hour) {
        const int preset = static_cast<int>(hour);
        return skyHorizon(mapFadeRgb(fades, dayColourOnly, preset), preset, mapColourWeight, weather);
    };
    const glm::vec3 from = horizonAt(bracket.from);
    if (bracket.from == bracket.to) {
        return from;
    }
    return from + bracket.weight * (horizonAt(bracket.to) - from);
}
