#include "world/KRWaterWaveField.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr float kDepthRamp = 32.0f;          // world units of level to full waves
constexpr float kBodyRamp = 5.0f;            // shore steps from 1 to full waves
constexpr float kSeaChop = 0.6f;
constexpr float kBorderReach = 640.0f;
constexpr float kCornerRadius = 320.0f;
constexpr float kNoBorder = 1e9f;

float smooth(float u)
{
    u = std::clamp(u, 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

} // namespace

void KRWaterWaveField::build(const std::vector<std::uint8_t>& bodies, std::vector<float>& underwater, int width,
                             int height, float tile, const glm::vec4& oceanBorders)
{
    m_width = width;
    m_height = height;
    m_tile = tile;
    measureShore(bodies);
    const std::size_t cells = bodies.size();
    m_waveAmp.assign(cells, 0.0f);
    m_swell.assign(cells, 0.0f);
    for (std::size_t i = 0; i < cells; ++i) {
        if (bodies[i] == 0) continue;
        const float depth = smooth(underwater[i * 3] / kDepthRamp);
        const float body = smooth((static_cast<float>(m_shore[i]) - 1.0f) / kBodyRamp);
        const float entity = bodies[i] == 1 ? 1.0f : 0.3f;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width)), z = static_cast<int>(i / static_cast<std::size_t>(width));
        const float sea = seaWeight(x, z, oceanBorders);
        m_waveAmp[i] = underwater[i * 3 + 1] = depth * body * (entity + sea * (kSeaChop - entity));
        m_swell[i] = underwater[i * 3 + 2] = depth * body * sea;
    }
}

// Breadth-first from every water vertex that has land among its in-map neighbours.
void KRWaterWaveField::measureShore(const std::vector<std::uint8_t>& bodies)
{
    static constexpr int steps[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    m_shore.assign(bodies.size(), land);
    for (std::size_t i = 0; i < bodies.size(); ++i) m_shore[i] = bodies[i] != 0 ? landless : land;
    const auto inMap = [&](int x, int z) { return x >= 0 && z >= 0 && x < m_width && z < m_height; };
    std::deque<int> queue;
    for (int z = 0; z < m_height; ++z) {
        for (int x = 0; x < m_width; ++x) {
            const int i = x + z * m_width;
            if (m_shore[i] != landless) continue;
            const bool byLand = std::any_of(std::begin(steps), std::end(steps), [&](const int* step) {
                return inMap(x + step[0], z + step[1]) && m_shore[(x + step[0]) + (z + step[1]) * m_width] == land;
            });
            if (byLand) {
                m_shore[i] = shore;
                queue.push_back(i);
            }
        }
    }
    while (!queue.empty()) {
        const int c = queue.front();
        queue.pop_front();
        const int x = c % m_width, z = c / m_width;
        const auto next = static_cast<std::uint8_t>(std::min<int>(m_shore[c], farthest - 1) + 1);
        for (const auto& step : steps) {
            const int nx = x + step[0], nz = z + step[1];
            if (!inMap(nx, nz) || m_shore[nx + nz * m_width] != landless) continue;
            m_shore[nx + nz * m_width] = next;
            queue.push_back(nx + nz * m_width);
        }
    }
}

// 1 on a border a sea continues, falling to 0 at 640 units in; the corner of two such borders is
// rounded with a radius of 320.
float KRWaterWaveField::seaWeight(int x, int z, const glm::vec4& oceanBorders) const
{
    const float px = m_tile * static_cast<float>(x + 1), pz = m_tile * static_cast<float>(z + 1);
    const float west = oceanBorders.x > 0.5f ? px : kNoBorder;
    const float east = oceanBorders.y > 0.5f ? m_tile * static_cast<float>(m_width) - px : kNoBorder;
    const float north = oceanBorders.z > 0.5f ? pz : kNoBorder;
    const float south = oceanBorders.w > 0.5f ? m_tile * static_cast<float>(m_height) - pz : kNoBorder;
    const float dx = std::min(east, west), dz = std::min(south, north);
    float reach = std::min(dx, dz);
    if (dx < kCornerRadius && dz < kCornerRadius) {
        reach = kCornerRadius - std::sqrt((kCornerRadius - dz) * (kCornerRadius - dz) + (kCornerRadius - dx) * (kCornerRadius - dx));
    }
    return 1.0f - smooth(reach / kBorderReach);
}

float KRWaterWaveField::sample(const std::vector<float>& grid, float x, float z) const
{
    if (m_tile <= 0.0f) return 0.0f;
    const int i = static_cast<int>(std::floor(x / m_tile - 0.5f)), j = static_cast<int>(std::floor(z / m_tile - 0.5f));
    if (i < 0 || j < 0 || i >= m_width || j >= m_height) return 0.0f;
    const std::size_t index = static_cast<std::size_t>(j) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(i);
    return index < grid.size() ? grid[index] : 0.0f;
}
