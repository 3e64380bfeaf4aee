// The steering sensory query over a loaded legacy map and its resource file: terrain-only sight,
// the cover of the map's objects (no spread foliage), vegetation under a point and full light.
#pragma once
#include "ai/ISensoryQuery.h"

#include <memory>

class V2MapFile;
class V2MapRscFile;

namespace ai {

class SensoryQueryImpl : public ISensoryQuery {
public:
    SensoryQueryImpl(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);

    // True without a map and between points less than 1 unit apart on the ground plane.
    bool hasLineOfSight(const glm::vec3& from, const glm::vec3& to) const override;
    float getCoverFactorAt(const glm::vec3& position) const override;
    // Whether the object over the point is plant-like by its object-info flags.
    bool isInVegetation(const glm::vec3& position) const override;
    float getLightLevelAt(const glm::vec3& position) const override;

private:
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
};

} // namespace ai
