#include "render/core/KRCloudDrift.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace {

constexpr float kMinimumWind = 1e-4f;
constexpr double kLongestStep = 0.25;

bool hasDirection(const glm::vec2& wind) { return glm::length(wind) > kMinimumWind; }

} // namespace

void KRCloudDrift::advance(double now, const glm::vec2& windDirection, float windSpeed)
{
    const bool first = m_lastTime < 0.0;
    if (first && hasDirection(windDirection)) m_heading = glm::normalize(windDirection);
    const glm::vec2 travel = hasDirection(windDirection) ? glm::normalize(windDirection) : m_heading;
    const double step = first ? 0.0 : std::min(now - m_lastTime, kLongestStep);
    m_lastTime = now;
    const float rate = std::clamp(windSpeed, 0.0f, 2.0f) * 12.0f + 8.0f;
    m_offset += travel * rate * static_cast<float>(step);
}
