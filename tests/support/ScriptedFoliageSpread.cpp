#include "support/ScriptedFoliageSpread.h"

namespace krtest {

ScriptedFoliageSpread& ScriptedFoliageSpread::add(std::uint16_t objectIndex, const glm::vec3& position)
{
    m_copies.push_back({objectIndex, position});
    return *this;
}

void ScriptedFoliageSpread::forEachCopyWithin(const glm::vec2& point, float radius, const CopyVisitor& visit) const
{
    for (const Copy& copy : m_copies) {
        const float dx = copy.position.x - point.x, dz = copy.position.z - point.y;
        if (dx * dx + dz * dz <= radius * radius) visit(copy.objectIndex, copy.position);
    }
}

} // namespace krtest
