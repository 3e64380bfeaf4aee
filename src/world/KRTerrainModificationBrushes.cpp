// The terrain brushes of the modification overlay. Every brush visits the cells of a box around
// its footprint row by row, weighs them by their distance from the centre and writes through
// modifyHeight or setHeight, so the delta limits and the dirty-chunk marking apply to each cell.
#include "world/KRTerrainModificationSystem.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

struct KRTerrainModificationSystem::BrushFrame {
    struct Cell {
        int x, z;
        float distance;   // in cells
        float weight;     // smooth falloff, 1 at the centre and 0 at the rim
    };
    float radiusCells = 0.0f;
    std::vector<Cell> cells;   // the inside cells, rows ascending, each row x ascending
};

namespace {

float smoothStep(float w)
{
    return w * w * (3.0f - 2.0f * w);
}

int roundHalfAway(float value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// margin 0 visits the whole map; 1 keeps off the outermost row and column (every cell visited
// then has all eight neighbours).
KRTerrainModificationSystem::BrushFrame KRTerrainModificationSystem::brushFrame(float worldX, float worldZ,
                                                                               float radius, BrushShape shape,
                                                                               int margin) const
{
    BrushFrame frame;
    if (!m_map || radius <= 0.0f) return frame;
    const float cx = (worldX - m_tileLength / 2.0f) / m_tileLength;
    const float cz = (worldZ - m_tileLength / 2.0f) / m_tileLength;
    const float r = radius / m_tileLength;
    frame.radiusCells = r;
    const int x0 = std::max(static_cast<int>(std::floor(cx - r)) - 1, margin);
    const int x1 = std::min(static_cast<int>(std::ceil(cx + r)) + 1, m_mapWidth - 1 - margin);
    const int z0 = std::max(static_cast<int>(std::floor(cz - r)) - 1, margin);
    const int z1 = std::min(static_cast<int>(std::ceil(cz + r)) + 1, m_mapHeight - 1 - margin);
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float dz = static_cast<float>(z) + 0.5f - cz;
            const float d = shape == BrushShape::Square ? std::max(std::abs(dx), std::abs(dz)) : std::hypot(dx, dz);
            if (d > r) continue;
            frame.cells.push_back({x, z, d, smoothStep(std::clamp(1.0f - d / r, 0.0f, 1.0f))});
        }
    }
    return frame;
}

void KRTerrainModificationSystem::writeBrushHeight(int x, int z, float height)
{
    const int rounded = std::clamp(roundHalfAway(height), 0, 255);
    if (rounded != getModifiedHeight(x, z)) setHeight(x, z, static_cast<std::uint8_t>(rounded));
}

void KRTerrainModificationSystem::applyBrush(float worldX, float worldZ, float radius, float strength, bool smooth,
                                             BrushShape shape)
{
    const int sign = strength > 0.0f ? 1 : -1;
    for (const BrushFrame::Cell& cell : brushFrame(worldX, worldZ, radius, shape, 0).cells) {
        const float amount = smooth ? cell.weight * strength : strength;
        const int steps = roundHalfAway(amount / m_heightScale);
        if (steps != 0) {
            modifyHeight(cell.x, cell.z, steps);
        } else if (std::abs(amount) > 0.001f) {
            modifyHeight(cell.x, cell.z, sign);
        }
    }
}

void KRTerrainModificationSystem::applyLevelBrush(float worldX, float worldZ, float radius, float, float strength,
                                                  BrushShape shape)
{
    const BrushFrame frame = brushFrame(worldX, worldZ, radius, shape, 0);
    float weightSum = 0.0f, heightSum = 0.0f;
    for (const BrushFrame::Cell& cell : frame.cells) {
        weightSum += cell.weight;
        heightSum += static_cast<float>(getModifiedHeight(cell.x, cell.z)) * cell.weight;
    }
    if (weightSum <= 0.0f) return;
    const float target = heightSum / weightSum;
    for (const BrushFrame::Cell& cell : frame.cells) {
        const float h = getModifiedHeight(cell.x, cell.z);
        writeBrushHeight(cell.x, cell.z, h + (target - h) * cell.weight * strength);
    }
}

void KRTerrainModificationSystem::applySetHeightBrush(float worldX, float worldZ, float radius, float targetHeight,
                                                      float edgeSmoothness, float strength, BrushShape shape)
{
    const float target = std::clamp(targetHeight / m_heightScale, 0.0f, 255.0f);
    const BrushFrame frame = brushFrame(worldX, worldZ, radius, shape, 0);
    for (const BrushFrame::Cell& cell : frame.cells) {
        const float t = cell.distance / frame.radiusCells;
        float f = 1.0f;
        if (edgeSmoothness > 0.001f && t > 1.0f - edgeSmoothness) {
            const float q = std::clamp((t - (1.0f - edgeSmoothness)) / edgeSmoothness, 0.0f, 1.0f);
            f = 1.0f - smoothStep(q);
        }
        const float h = getModifiedHeight(cell.x, cell.z);
        writeBrushHeight(cell.x, cell.z, h + (target - h) * f * strength);
    }
}

void KRTerrainModificationSystem::applySmoothBrush(float worldX, float worldZ, float radius, float smoothingGoal,
                                                   float strength, BrushShape shape)
{
    const BrushFrame frame = brushFrame(worldX, worldZ, radius, shape, 0);
    std::map<std::int32_t, float> targets;
    for (const BrushFrame::Cell& cell : frame.cells) {
        float sum = 0.0f;
        int count = 0;
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dz == 0) || !inside(cell.x + dx, cell.z + dz)) continue;
                sum += getModifiedHeight(cell.x + dx, cell.z + dz);
                ++count;
            }
        }
        if (count == 0) continue;
        const float h = getModifiedHeight(cell.x, cell.z);
        targets[cellIndex(cell.x, cell.z)] = h + (sum / static_cast<float>(count) - h) * smoothingGoal;
    }
    for (const BrushFrame::Cell& cell : frame.cells) {
        const auto target = targets.find(cellIndex(cell.x, cell.z));
        if (target == targets.end()) continue;
        const float h = getModifiedHeight(cell.x, cell.z);
        writeBrushHeight(cell.x, cell.z, h + (target->second - h) * cell.weight * strength);
    }
}

namespace {

struct Neighbourhood {
    float c, n, s, w, e, nw, ne, sw, se;   // world heights around a cell

    // The steepness of the four quads around the centre, each the larger of its two gradients.
    float flattestQuad(float length) const
    {
        const auto slope = [length](float a, float b, float p, float q) {
            return std::max(std::hypot(a, b), std::hypot(p, q)) / length;
        };
        return std::min({slope(n - nw, w - nw, c - w, c - n), slope(ne - n, c - n, e - c, e - ne),
                         slope(c - w, sw - w, s - sw, s - c), slope(e - c, s - c, se - s, se - e)});
    }
};

} // namespace

void KRTerrainModificationSystem::applyEdgeAngleBrush(float worldX, float worldZ, float radius, float targetAngle,
                                                      float thresholdAngle, float strength, BrushShape shape)
{
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    const float tanTarget = std::tan(targetAngle * toRadians);
    const float tanThreshold = std::tan(thresholdAngle * toRadians);
    const float length = m_tileLength;
    const BrushFrame frame = brushFrame(worldX, worldZ, radius, shape, 1);
    const auto world = [this](int x, int z) { return static_cast<float>(getModifiedHeight(x, z)) * m_heightScale; };
    std::map<std::int32_t, float> targets;
    for (const BrushFrame::Cell& cell : frame.cells) {
        const int x = cell.x, z = cell.z;
        const Neighbourhood k{world(x, z),         world(x, z - 1),     world(x, z + 1),
                              world(x - 1, z),     world(x + 1, z),     world(x - 1, z - 1),
                              world(x + 1, z - 1), world(x - 1, z + 1), world(x + 1, z + 1)};
        if (k.flattestQuad(length) < tanThreshold) continue;
        const float gx = (k.e - k.w) / (2.0f * length), gz = (k.s - k.n) / (2.0f * length);
        if (std::hypot(gx, gz) < 0.001f) continue;
        const float below = std::abs(gx) > std::abs(gz) ? (gx > 0.0f ? k.w : k.e) : (gz > 0.0f ? k.n : k.s);
        const float height = k.c > below ? below + tanTarget * length : below - tanTarget * length;
        targets[cellIndex(x, z)] = std::clamp(height / m_heightScale, 0.0f, 255.0f);
    }
    for (const BrushFrame::Cell& cell : frame.cells) {
        const auto target = targets.find(cellIndex(cell.x, cell.z));
        if (target == targets.end()) continue;
        const float h = getModifiedHeight(cell.x, cell.z);
        writeBrushHeight(cell.x, cell.z, h + (target->second - h) * cell.weight * strength);
    }
}
