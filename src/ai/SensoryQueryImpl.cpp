#include "ai/SensoryQueryImpl.h"

#include "ai/KRGameHelpers.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>

namespace ai {

namespace {

constexpr float kSightClearance = 2.0f;
constexpr int kMaxSightSteps = 50;
constexpr std::uint16_t kLastVegetationObject = 65533;
constexpr std::int32_t kFoliageFlag = 0x80;
constexpr std::int32_t kBushFlag = 0x100;
constexpr std::int32_t kSolidFlag = 0x40;

} // namespace

SensoryQueryImpl::SensoryQueryImpl(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
    : m_map(std::move(map)), m_resources(std::move(resources))
{
}

bool SensoryQueryImpl::hasLineOfSight(const glm::vec3& from, const glm::vec3& to) const
{
    if (!m_map) {
        return true;
    }
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (distance < 1.0f) {
        return true;
    }
    const int steps = std::min(static_cast<int>(distance / (m_map->getTileLength() * 0.5f)), kMaxSightSteps);
    const auto blockedAt = [&](float t) {
        const float ground = m_map->getInterpolatedGroundHeight(from.x + t * dx, from.z + t * dz);
        return ground > from.y + t * (to.y - from.y) + kSightClearance;
    };
    if (steps < 3) {
        return !blockedAt(0.5f);
    }
    for (int m = 1; m < steps; ++m) {
        if (blockedAt(static_cast<float>(m) / static_cast<float>(steps))) {
            return false;
        }
    }
    return true;
}

float SensoryQueryImpl::getCoverFactorAt(const glm::vec3& position) const
{
    return KRGameHelpers::calculatePlayerCoverFactorImpl(position, m_map.get(), m_resources.get());
}

bool SensoryQueryImpl::isInVegetation(const glm::vec3& position) const
{
    if (!m_map || !m_resources) {
        return false;
    }
    const glm::vec2 tile = V2MapFile::getObjectTileAt(position.x, position.z);
    const int ox = static_cast<int>(tile.x), oz = static_cast<int>(tile.y);
    if (ox < 0 || oz < 0 || ox >= m_map->getWidth() || oz >= m_map->getHeight()) {
        return false;
    }
    const std::uint16_t object = m_map->getObjectAt(ox + m_map->getWidth() * oz);
    if (object > kLastVegetationObject) {
        return false;
    }
    const KRWorldModel* model = m_resources->getWorldModel(object);
    const KRWorldModel::ObjectInfo* info = model ? model->getObjectInfo() : nullptr;
    if (info == nullptr) {
        return false;
    }
    return (info->flags & (kFoliageFlag | kBushFlag)) != 0 || (info->flags & kSolidFlag) == 0;
}

float SensoryQueryImpl::getLightLevelAt(const glm::vec3&) const
{
    return 1.0f;
}

} // namespace ai
