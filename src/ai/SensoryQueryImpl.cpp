#include "ai/SensoryQueryImpl.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ai {

namespace {

constexpr float kShortestSight = 1.0f;
constexpr int kMostSightSamples = 50;
constexpr float kSightLineRaise = 2.0f;
constexpr std::uint16_t kLastObjectIndex = 65533;
constexpr std::int32_t kPlantFlags = 0x80 | 0x100;
constexpr std::int32_t kSolidFlag = 0x40;

} // namespace

SensoryQueryImpl::SensoryQueryImpl(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
    : m_map(std::move(map)), m_resources(std::move(resources))
{
}

bool SensoryQueryImpl::hasLineOfSight(const glm::vec3& from, const glm::vec3& to) const
{
    if (!m_map) return true;
    const float dx = to.x - from.x;
    const float dz = to.z - from.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance < kShortestSight) return true;
    const int steps = std::min(static_cast<int>(distance / (m_map->getTileLength() * 0.5f)), kMostSightSamples);
    const auto blocked = [&](float t) {
        const float ground = m_map->getInterpolatedGroundHeight(from.x + t * dx, from.z + t * dz);
        return ground > from.y + t * (to.y - from.y) + kSightLineRaise;
    };
    if (steps < 3) return !blocked(0.5f);
    for (int step = 1; step < steps; ++step) {
        if (blocked(static_cast<float>(step) / static_cast<float>(steps))) return false;
    }
    return true;
}

float SensoryQueryImpl::getCoverFactorAt(const glm::vec3&) const
{
    return 0.0f;
}

bool SensoryQueryImpl::isInVegetation(const glm::vec3& point) const
{
    if (!m_map || !m_resources) return false;
    const glm::vec2 tile = V2MapFile::getObjectTileAt(point.x, point.z);
    const int x = static_cast<int>(tile.x), z = static_cast<int>(tile.y);
    if (x < 0 || z < 0 || x >= m_map->getWidth() || z >= m_map->getHeight()) return false;
    const std::uint16_t object = m_map->getObjectAt(x + m_map->getWidth() * z);
    if (object > kLastObjectIndex) return false;
    const KRWorldModel* model = m_resources->getWorldModel(object);
    const KRWorldModel::ObjectInfo* info = model ? model->getObjectInfo() : nullptr;
    if (!info) return false;
    return (info->flags & kPlantFlags) != 0 || (info->flags & kSolidFlag) == 0;
}

float SensoryQueryImpl::getLightLevelAt(const glm::vec3&) const
{
    return 1.0f;
}

} // namespace ai
