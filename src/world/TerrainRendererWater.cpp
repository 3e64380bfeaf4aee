#include "world/TerrainRenderer.h"

#include "legacy/assets/V2MapFile.h"
#include "render/core/Frustum.h"
#include "world/KRInstancedWater.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr float kNoWater = -1e30f;
constexpr float kNoPreferredLevel = -1e29f;
constexpr int kReflectionSamples = 40;

} // namespace

std::vector<TerrainRenderer::WaterPlaneInfo> TerrainRenderer::getWaterPlanesAt(float x, float z) const
{
    std::vector<WaterPlaneInfo> planes;
    if (!m_instancedWater) return planes;
    for (const KRInstancedWater::WaterPlaneInfo& plane : m_instancedWater->getWaterPlanesAt(x, z)) {
        planes.push_back({plane.level, plane.transparency, plane.textureIndex});
    }
    return planes;
}

float TerrainRenderer::getHighestWaterLevelAt(float x, float z) const
{
    constexpr float none = std::numeric_limits<float>::lowest();
    const std::vector<WaterPlaneInfo> planes = getWaterPlanesAt(x, z);
    if (!planes.empty()) {
        float highest = none;
        for (const WaterPlaneInfo& plane : planes) highest = std::max(highest, plane.level);
        return highest;
    }
    if (!m_map) return none;
    // Truncation: less than a tile below 0 still reads column or row 0.
    const int column = static_cast<int>(x / m_map->getTileLength());
    const int row = static_cast<int>(z / m_map->getTileLength());
    if (column < 0 || row < 0 || column >= m_map->getWidth() || row >= m_map->getHeight() ||
        !m_map->hasWaterAt(column, row)) {
        return none;
    }
    return m_map->getWaterHeightAt(column, row);
}

float TerrainRenderer::resolveReflectionWaterLevel(const glm::vec3& cameraPos, const glm::vec3& viewDir,
                                                   float preferredLevel) const
{
    if (!m_instancedWater) return 0.0f;
    const float primary = getPrimaryWaterLevel();
    if (!m_map) return primary;
    const float under = getHighestWaterLevelAt(cameraPos.x, cameraPos.z);
    if (under > kNoWater) return under;
    const float length = std::hypot(viewDir.x, viewDir.z);
    if (length < 0.0001f) return primary;
    const float step = 2.0f * m_map->getTileLength();
    const float dx = viewDir.x / length * step, dz = viewDir.z / length * step;
    const bool preferred = preferredLevel > kNoPreferredLevel;
    std::optional<float> firstMet;
    float x = cameraPos.x, z = cameraPos.z;
    for (int sample = 0; sample < kReflectionSamples; ++sample) {
        x += dx, z += dz;
        const float level = getHighestWaterLevelAt(x, z);
        if (level <= kNoWater) continue;
        if (!preferred) return level;
        // The level in use is kept while it is still in sight.
        if (std::fabs(level - preferredLevel) <= 0.5f) return preferredLevel;
        if (!firstMet) firstMet = level;
    }
    return firstMet.value_or(primary);
}

float TerrainRenderer::getPrimaryWaterLevel() const
{
    return m_instancedWater ? m_instancedWater->getPrimaryWaterLevel() : 0.0f;
}

glm::vec3 TerrainRenderer::getPrimaryWaterFogColor() const
{
    return m_instancedWater ? m_instancedWater->getPrimaryWaterFogColor() : glm::vec3(0.0f);
}

bool TerrainRenderer::isAnyWaterVisible(const Frustum& frustum) const
{
    if (!m_instancedWater || m_instancedWater->totalInstances() < 1) return false;
    const auto& boxes = m_instancedWater->reflectionBlocks();
    return boxes.empty() || std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) {
               return frustum.containsAABB(box.boundsMin, box.boundsMax);
           });
}

float TerrainRenderer::waterWaveAmpScaleAt(float x, float z) const
{
    return m_instancedWater ? m_instancedWater->waves().waveAmpScaleAt(x, z) : 0.0f;
}

float TerrainRenderer::waterSwellScaleAt(float x, float z) const
{
    return m_instancedWater ? m_instancedWater->waves().swellScaleAt(x, z) : 0.0f;
}
