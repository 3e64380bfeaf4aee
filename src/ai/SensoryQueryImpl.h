// A creature's sensory query over the loaded legacy map and its resource file: sight lines over
// the terrain alone, cover, whether a place lies in vegetation, and the light (always full).
// Cover is not counted yet: every place answers as open ground.
#pragma once
#include "ai/ISensoryQuery.h"

#include <memory>

class V2MapFile;
class V2MapRscFile;

namespace ai {

class SensoryQueryImpl final : public ISensoryQuery {
public:
    SensoryQueryImpl(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);

    // Samples the ground between the two points (at most 50 samples, half a tile apart; only the
    // midpoint for short sights) against the sight line raised by 2 units.
    bool hasLineOfSight(const glm::vec3& from, const glm::vec3& to) const override;
    float getCoverFactorAt(const glm::vec3& point) const override;
    // Whether the world object on the point's object tile is plant-like by its flags.
    bool isInVegetation(const glm::vec3& point) const override;
    float getLightLevelAt(const glm::vec3& point) const override;

private:
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
};

} // namespace ai
