#include "ai/KRGameHelpers.h"

#include "ai/AudioAlertManager.h"
#include "world/KRFoliageSpreadService.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kModelToWorld = 0.0625f;
constexpr std::uint16_t kLastCoverObject = 0xFFFD;
constexpr float kFoliageReachTiles = 1.5f;
constexpr float kGunshotNear = 5.0f;

} // namespace

float KRGameHelpers::calculatePlayerCoverFactorImpl(const glm::vec3& position, const V2MapFile* map,
                                                    const V2MapRscFile* resources,
                                                    const KRFoliageSpreadService* foliage)
{
    if (map == nullptr || resources == nullptr) {
        return 0.0f;
    }
    const float tile = map->getTileLength();
    const float ground = map->getHeightAtWorldPosition(position);
    float bodyHeight = position.y - ground;
    if (bodyHeight < 0.2f * tile) {
        bodyHeight = 0.90625f * tile;
    }
    const glm::vec2 centre = V2MapFile::getObjectTileAt(position.x, position.z);
    float best = 0.0f;
    for (int dz = -1; dz <= 1; ++dz) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int ox = static_cast<int>(centre.x) + dx, oz = static_cast<int>(centre.y) + dz;
            if (ox < 0 || oz < 0 || ox >= map->getWidth() || oz >= map->getHeight()) {
                continue;
            }
            const std::uint16_t object = map->getObjectAt(ox + oz * map->getWidth());
            const KRWorldModel* model = object <= kLastCoverObject ? resources->getWorldModel(object) : nullptr;
            if (model == nullptr) {
                continue;
            }
            const glm::vec3 anchor = map->getObjectAnchor(ox, oz);
            const float anchorGround = map->getInterpolatedGroundHeight(anchor.x, anchor.z);
            best = std::max(best, objectCover(*model, anchor, anchorGround, position, ground, bodyHeight));
        }
    }
    if (foliage != nullptr) {
        foliage->forEachCopyWithin({position.x, position.z}, kFoliageReachTiles * tile,
                                   [&](std::uint16_t object, const glm::vec3& copy) {
                                       const KRWorldModel* model = resources->getWorldModel(object);
                                       if (model == nullptr) {
                                           return;
                                       }
                                       best = std::max(best, objectCover(*model, copy, copy.y, position, ground, bodyHeight));
                                   });
    }
    return best;
}

bool KRGameHelpers::hasRecentGunshotImpl(const AudioAlertManager* alerts, double now, const glm::vec3& position)
{
    if (alerts == nullptr) {
        return false;
    }
    for (const AudioAlert& alert : alerts->alerts()) {
        const glm::vec3 offset = alert.position - position;
        if (alert.type == AudioAlertType::Gunshot && alert.aliveAt(now) &&
            offset.x * offset.x + offset.y * offset.y + offset.z * offset.z <= kGunshotNear * kGunshotNear) {
            return true;
        }
    }
    return false;
}

float KRGameHelpers::objectCover(const KRWorldModel& model, const glm::vec3& anchor, float anchorGround,
                                 const glm::vec3& position, float ground, float bodyHeight)
{
    const float radius = canopyRadius(model) * kModelToWorld;
    if (!(model.foliageShare > 0.0f) || radius < 1.0f) {
        return 0.0f;
    }
    const float distance = std::hypot(position.x - anchor.x, position.z - anchor.z);
    const float cover = std::clamp((radius - distance) / (0.4f * radius), 0.0f, 1.0f);
    if (cover <= 0.0f) {
        return 0.0f;
    }
    const float top = anchorGround + model.boundsMax.y * kModelToWorld;
    return cover * std::clamp(2.0f * ((top - ground) / bodyHeight - 0.5f), 0.0f, 1.0f);
}

float KRGameHelpers::canopyRadius(const KRWorldModel& model)
{
    return std::max({std::abs(model.boundsMin.x), std::abs(model.boundsMax.x), std::abs(model.boundsMin.z),
                     std::abs(model.boundsMax.z)});
}
