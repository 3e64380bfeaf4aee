#include "ai/KRLandingClearance.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Fan offsets in degrees from the bearing away from the nearest landing.
constexpr std::array<float, 14> kFanDegrees{0, 25, -25, 50, -50, 75, -75, 100, -100, 125, -125, 150, -150, 180};
constexpr std::array<float, 3> kRingScales{1.0f, 0.75f, 1.25f};
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

} // namespace

KRLandingClearance::KRLandingClearance(int width, int height, std::vector<glm::vec2> landings, const Radii& radii)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)), m_landings(std::move(landings)), m_radii(radii)
{
    if (m_width > 0 && m_height > 0 && !m_landings.empty() && m_radii.keepOut > 0.0f) {
        build();
    }
}

void KRLandingClearance::build()
{
    m_distance.assign(static_cast<std::size_t>(m_width) * m_height, kBeyondReach);
    const int reach = std::min(static_cast<int>(std::ceil(std::max(m_radii.keepOut, m_radii.retreat))), 253);
    for (const glm::vec2& landing : m_landings) {
        const int lx = static_cast<int>(landing.x), lz = static_cast<int>(landing.y);
        for (int i = -(reach + 1); i <= reach + 1; ++i) {
            for (int m = -(reach + 1); m <= reach + 1; ++m) {
                const int x = lx + m, z = lz + i;
                const float d = std::sqrt(static_cast<float>(i * i + m * m));
                if (x < 0 || z < 0 || x >= m_width || z >= m_height || d > static_cast<float>(reach + 1)) {
                    continue;
                }
                std::uint8_t& cell = m_distance[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * m_width];
                cell = std::min(cell, static_cast<std::uint8_t>(d));
            }
        }
    }
    const auto covered = std::count_if(m_distance.begin(), m_distance.end(),
                                       [this](std::uint8_t value) { return static_cast<float>(value) < m_radii.keepOut; });
    m_coveredFraction = static_cast<float>(covered) / static_cast<float>(m_distance.size());
    m_ready = m_coveredFraction <= 0.5f;
}

float KRLandingClearance::tilesToNearest(float x, float z) const
{
    const float column = std::floor(x), row = std::floor(z);
    if (!m_ready || !(column >= 0.0f && row >= 0.0f && column < static_cast<float>(m_width) &&
                      row < static_cast<float>(m_height))) {
        return kBeyondReach;
    }
    return m_distance[static_cast<std::size_t>(column) + static_cast<std::size_t>(row) * m_width];
}

float KRLandingClearance::routeFloor(float x, float z) const
{
    if (!m_ready) {
        return 0.0f;
    }
    const float distance = tilesToNearest(x, z);
    return distance >= m_radii.keepOut ? m_radii.keepOut : distance - 1.5f;
}

bool KRLandingClearance::acceptable(const glm::vec2& candidate, const AcceptPoint& accept) const
{
    const bool inside = candidate.x >= 0.0f && candidate.y >= 0.0f && candidate.x < static_cast<float>(m_width) &&
                        candidate.y < static_cast<float>(m_height);
    return inside && tilesToNearest(candidate.x, candidate.y) >= m_radii.keepOut && (!accept || accept(candidate));
}

std::optional<glm::vec2> KRLandingClearance::retreatPoint(const glm::vec2& from, const AcceptPoint& accept,
                                                          int attempt) const
{
    if (!m_ready) {
        return std::nullopt;
    }
    const auto squaredDistance = [&from](const glm::vec2& point) {
        return (from.x - point.x) * (from.x - point.x) + (from.y - point.y) * (from.y - point.y);
    };
    glm::vec2 nearest = m_landings.front() + 0.5f;
    for (const glm::vec2& landing : m_landings) {
        if (squaredDistance(landing + 0.5f) < squaredDistance(nearest)) {
            nearest = landing + 0.5f;
        }
    }
    const glm::vec2 away = from - nearest;
    const float length = std::sqrt(away.x * away.x + away.y * away.y);
    const float bearing = length > 0.0f ? std::atan2(away.y / length, away.x / length) : 0.0f;
    const std::size_t first = attempt == 0 ? 0 : static_cast<std::size_t>(((2 * attempt - 1) % 14 + 14) % 14);
    for (const float scale : kRingScales) {
        const float radius = m_radii.search * scale;
        for (std::size_t step = 0; step < kFanDegrees.size(); ++step) {
            const float angle = bearing + kFanDegrees[(first + step) % kFanDegrees.size()] * kDegreesToRadians;
            const glm::vec2 candidate{from.x + radius * std::cos(angle), from.y + radius * std::sin(angle)};
            if (acceptable(candidate, accept)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}
