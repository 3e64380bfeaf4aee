#include "render/KRLightReach.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "world/core/KRWorldModel.h"

namespace {

constexpr float kFirstSample = 6.0f;
constexpr float kSampleStep = 4.0f;
constexpr float kModelUnitsPerWorldUnit = 16.0f;
constexpr int kLastObjectIndex = 65533; // above: no object, or a spawn point

} // namespace

float KRLightReach::along(const V2MapFile& map, const V2MapRscFile& resources, const glm::vec3& origin,
                          const glm::vec3& direction, float maxDistance)
{
    if (maxDistance <= kFirstSample || map.getTileLength() <= 0.0f) return maxDistance;
    for (float t = kFirstSample; t < maxDistance; t += kSampleStep) {
        const glm::vec3 p = origin + direction * t;
        if (p.y < map.getHeightAtWorldPosition(p) || insideTrunk(map, resources, p)) return t;
    }
    return maxDistance;
}

bool KRLightReach::insideTrunk(const V2MapFile& map, const V2MapRscFile& resources, const glm::vec3& point)
{
    const glm::vec2 tile = V2MapFile::getObjectTileAt(point.x, point.z);
    const int x = int(tile.x), y = int(tile.y);
    if (x < 0 || y < 0 || x >= map.getWidth() || y >= map.getHeight()) return false;
    const int index = map.getObjectAt(y * map.getWidth() + x);
    if (index > kLastObjectIndex) return false;
    const KRWorldModel* model = resources.getWorldModel(index);
    if (!model) return false;
    const float radius = model->trunkRadius / kModelUnitsPerWorldUnit;
    if (radius <= 0.0f) return false;
    const glm::vec3 anchor = map.getObjectAnchor(x, y);
    if (glm::length(glm::vec2(point.x - anchor.x, point.z - anchor.z)) > radius) return false;
    return point.y <= map.getHeightAtWorldPosition(anchor) + model->boundsMax.y / kModelUnitsPerWorldUnit;
}
