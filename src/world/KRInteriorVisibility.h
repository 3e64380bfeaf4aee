// What an interior (a cave system, the tower) tells the static objects about its pieces: which
// are visible from where the camera stands, keyed per world box, and whether the camera is inside.
#pragma once
#include <cstdint>

#include <glm/vec3.hpp>

class KRInteriorVisibility {
public:
    virtual ~KRInteriorVisibility() = default;
    // The key of the pieces whose world box is this one.
    virtual std::uint64_t keyFor(const glm::vec3& boxMin, const glm::vec3& boxMax) const = 0;
    // Recomputes the visible set; the value returned changes whenever that set changes.
    virtual std::uint64_t update(const glm::vec3& cameraPosition, const glm::vec3& forward, float halfAngle) = 0;
    virtual bool visible(std::uint64_t key) const = 0;
    virtual bool cameraInside() const = 0;
};
