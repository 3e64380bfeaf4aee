// Which way blood runs from a wound: the direction in texture space along which "down" crosses the
// hit face, and how steep the face is.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class KRWoundBleed {
public:
    // (unit texture direction x, y, steepness 0..1, 0); all zero for a degenerate face or mapping,
    // a zero down vector or a steepness below 0.35.
    static glm::vec4 runFrame(const glm::vec3 positions[3], const glm::vec2 uvs[3], const glm::vec3& down);
};
