// What a creature's steering asks about seeing and hiding: sight lines over the ground, cover,
// vegetation and light. Queries never change anything and may be asked from any thread.
#pragma once
#include <glm/vec3.hpp>

namespace ai {

class ISensoryQuery {
public:
    virtual ~ISensoryQuery() = default;

    virtual bool hasLineOfSight(const glm::vec3& from, const glm::vec3& to) const = 0;
    // 0 (in the open) .. 1 (fully hidden).
    virtual float getCoverFactorAt(const glm::vec3& point) const = 0;
    virtual bool isInVegetation(const glm::vec3& point) const = 0;
    virtual float getLightLevelAt(const glm::vec3& point) const = 0;
};

} // namespace ai
