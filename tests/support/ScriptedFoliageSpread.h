// Stands in for the ground cover's spread foliage: a fixed list of copies, each a world-object
// model index at a place, answered by distance on the ground plane. Filled by a test, then only
// read, from any thread.
#pragma once
#include "world/KRFoliageSpreadService.h"

#include <vector>

namespace krtest {

class ScriptedFoliageSpread final : public KRFoliageSpreadService {
public:
    struct Copy {
        std::uint16_t objectIndex = 0;
        glm::vec3 position{0.0f};
    };

    ScriptedFoliageSpread& add(std::uint16_t objectIndex, const glm::vec3& position);
    void forEachCopyWithin(const glm::vec2& point, float radius, const CopyVisitor& visit) const override;

private:
    std::vector<Copy> m_copies;
};

} // namespace krtest
