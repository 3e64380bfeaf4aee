// What the structures on the map (towers, camps) hide from the senses: whether their walls stand
// between two world points. Creatures ask it from their AI workers; an implementation answers
// without changing itself. No structure on the map means no occlusion object at all.
#pragma once
#include <glm/vec3.hpp>

class KRSenseOcclusion {
public:
    virtual ~KRSenseOcclusion() = default;
    // Whether a structure blocks the line of sight between the two points.
    virtual bool blocksSight(const glm::vec3& from, const glm::vec3& to) const = 0;
    // How many structure walls the straight line between the two points passes through.
    virtual int wallsBetween(const glm::vec3& from, const glm::vec3& to) const = 0;
};
