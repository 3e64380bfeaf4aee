// Whether every coordinate of a point is a finite number (no NaN, no infinity).
#pragma once
#include <cmath>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

inline bool krFinite(const glm::vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline bool krFinite(const glm::vec2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}
