// The spread foliage of the ground cover: copies of world-object models scattered over the map
// (bushes, ferns, saplings) that stand outside the map's object grid. Creatures and the cover
// measure read it from AI workers and the main thread alike; an implementation answers without
// changing itself while they do.
#pragma once
#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRFoliageSpreadService {
public:
    // One copy: the index of its world-object model and where it stands (its height the ground's).
    using CopyVisitor = std::function<void(std::uint16_t objectIndex, const glm::vec3& position)>;

    virtual ~KRFoliageSpreadService() = default;
    // Calls the visitor for every copy within the radius of the point (x, z).
    virtual void forEachCopyWithin(const glm::vec2& point, float radius, const CopyVisitor& visit) const = 0;
};
