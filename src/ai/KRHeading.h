// Heading arithmetic of the classic creatures: headings are radians, 0 along +z, growing toward
// +x; distances on the ground plane ignore height.
#pragma once
#include <numbers>

#include <glm/vec3.hpp>

class KRHeading {
public:
    static constexpr float kPi = std::numbers::pi_v<float>;
    static constexpr float kTwoPi = 2.0f * kPi;
    static constexpr float kDegree = kPi / 180.0f;

    // Into 0..2π; a value that is not finite becomes 0.
    static float wrap(float radians);
    // Into -π..π; a value that is not finite becomes 0.
    static float wrapSigned(float radians);
    // The size of a turn: |radians| folded into 0..π.
    static float folded(float radians);
    // value moved toward target by at most step, never past it.
    static float approach(float value, float target, float step);
    static float groundDistance(const glm::vec3& a, const glm::vec3& b);
    // The compass bearing of an offset on the ground plane, degrees in 0..360: 0 toward -z, 90
    // toward +x; 0 for no offset.
    static float compassDegrees(float dx, float dz);
};
