#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

float KRHeading::wrap(float radians)
{
    if (!std::isfinite(radians)) return 0.0f;
    float wrapped = std::fmod(radians, kTwoPi);
    if (wrapped < 0.0f) wrapped += kTwoPi;
    return wrapped >= kTwoPi ? 0.0f : wrapped;
}

float KRHeading::wrapSigned(float radians)
{
    if (!std::isfinite(radians)) return 0.0f;
    return std::remainder(radians, kTwoPi);
}

float KRHeading::folded(float radians)
{
    if (!std::isfinite(radians)) return 0.0f;
    const float turn = std::fmod(std::fabs(radians), kTwoPi);
    return turn > kPi ? kTwoPi - turn : turn;
}

float KRHeading::approach(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

float KRHeading::groundDistance(const glm::vec3& a, const glm::vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

float KRHeading::compassDegrees(float dx, float dz)
{
    if (dx == 0.0f && dz == 0.0f) return 0.0f;
    const float degrees = std::atan2(dx, -dz) / kDegree;
    return degrees < 0.0f ? degrees + 360.0f : degrees;
}
