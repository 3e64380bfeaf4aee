// What the steering behaviours ask about sight and hiding places.
#pragma once
#include <glm/vec3.hpp>

namespace ai {

class ISensoryQuery {
public:
    virtual ~ISensoryQuery() = default;

    // Whether the ground leaves the line between the points open.
    virtual bool hasLineOfSight(const glm::vec3& from, const glm::vec3& to) const = 0;
    // How well the objects around a point hide a body standing there, 0 … 1.
    virtual float getCoverFactorAt(const glm::vec3& position) const = 0;
    virtual bool isInVegetation(const glm::vec3& position) const = 0;
    virtual float getLightLevelAt(const glm::vec3& position) const = 0;
};

} // namespace ai
