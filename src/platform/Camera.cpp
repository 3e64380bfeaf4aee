#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kFarMargin = 1.1f;
constexpr float kMaxShake = 2.0f;
constexpr float kShakeKick = 50.0f;
constexpr float kSwayShare = -0.35f;
constexpr float kMaxShakeStep = 0.05f;
constexpr int kShakeSubsteps = 4;
constexpr float kBobDamping = 16.0832f;
constexpr float kBobStiffness = 631.51685f;
constexpr float kSwayDamping = 14.13f;
constexpr float kSwayStiffness = 246.49f;
constexpr float kRestOffset = 0.0005f;
constexpr float kRestVelocity = 0.005f;

// Semi-implicit step of a damped spring: velocity first, then displacement with the new velocity.
void stepSpring(float& offset, float& velocity, float damping, float stiffness, float step)
{
    velocity += (-damping * velocity - stiffness * offset) * step;
    offset += velocity * step;
}

} // namespace

float Camera::aspectOf(AspectRatio ratio)
{
    switch (ratio) {
    case AspectRatio::Wide:
        return 1.7777778f;
    case AspectRatio::Ultrawide:
        return 2.3333333f;
    default:
        return 1.3333334f;
    }
}

Camera::Camera(const glm::vec3& eye, float fovRadians, AspectRatio aspect, float nearPlane, float farValue)
    : Camera(eye, fovRadians, aspectOf(aspect), nearPlane, farValue)
{
}

Camera::Camera(const glm::vec3& eye, float fovRadians, float aspect, float nearPlane, float farValue) : position(eye)
{
    setProjection(fovRadians, aspect, nearPlane, farValue);
}

void Camera::setProjection(float fovRadians, float aspect, float nearPlane, float farValue)
{
    farPlane = farValue;
    const float farClip = farValue * kFarMargin;
    const float t = std::tan(fovRadians / 2.0f);
    projection = glm::mat4(0.0f);
    projection[0][0] = 1.0f / (t * aspect);
    projection[1][1] = 1.0f / t;
    projection[2][2] = -(farClip + nearPlane) / (farClip - nearPlane);
    projection[2][3] = -1.0f;
    projection[3][2] = -2.0f * farClip * nearPlane / (farClip - nearPlane);
    rebuild();
}

glm::mat4 Camera::getViewMatrix() const
{
    const glm::vec3 f = glm::normalize(forward);
    const glm::vec3 s = glm::normalize(glm::cross(f, up));
    const glm::vec3 u = glm::cross(s, f);
    glm::mat4 view(1.0f);
    for (int column = 0; column < 3; ++column) {
        view[column][0] = s[column];
        view[column][1] = u[column];
        view[column][2] = -f[column];
    }
    view[3][0] = -glm::dot(s, position);
    view[3][1] = -glm::dot(u, position);
    view[3][2] = glm::dot(f, position);
    return view;
}

void Camera::rebuild() { viewProjection = projection * getViewMatrix(); }

void Camera::SetPos(const glm::vec3& eye)
{
    position = eye;
    rebuild();
}

void Camera::SetLookAt(const glm::vec3& direction)
{
    lookDirection = direction;
    forward = direction / glm::length(direction);
    up = glm::vec3(0.0f, 1.0f, 0.0f);
    rebuild();
}

void Camera::setOrientation(const glm::vec3& newForward, const glm::vec3& newUp)
{
    forward = newForward / glm::length(newForward);
    up = newUp;
    rebuild();
}

void Camera::SetOrientation(const glm::vec3& direction, const glm::vec3& newUp)
{
    const float length = glm::length(direction);
    if (length < 1e-6f)
        return;
    lookDirection = direction;
    forward = direction / length;
    const glm::vec3 perpendicular = newUp - forward * glm::dot(newUp, forward);
    const float upLength = glm::length(perpendicular);
    up = upLength > 1e-5f ? perpendicular / upLength : glm::vec3(0.0f, 1.0f, 0.0f);
    rebuild();
}

void Camera::MoveForward(float distance)
{
    position += forward * distance;
    rebuild();
}

void Camera::MoveRight(float distance)
{
    position += glm::cross(up, forward) * distance;
    rebuild();
}

void Camera::MoveUp(float distance)
{
    position += up * distance;
    rebuild();
}

void Camera::setViewDistance(float fovDegrees, float aspect, float nearPlane, float farValue)
{
    setProjection(fovDegrees * kDegreesToRadians, aspect, nearPlane, farValue);
}

void Camera::setFovMultiplier(float multiplier, float fovDegrees, float aspect, float nearPlane, float farValue)
{
    setProjection(multiplier * fovDegrees * kDegreesToRadians, aspect, nearPlane, farValue / std::max(multiplier, 0.1f));
}

void Camera::addShake(float strength)
{
    if (strength <= 0.0f)
        return;
    strength = std::min(strength, kMaxShake);
    bobVelocity -= strength * kShakeKick;
    swayVelocity += strength * swaySign * kShakeKick * kSwayShare;
    swaySign = -swaySign;
}

void Camera::updateShake(double dt)
{
    const float h = std::clamp(static_cast<float>(dt), 0.0f, kMaxShakeStep);
    if (h <= 0.0f)
        return;
    const float step = h / kShakeSubsteps;
    for (int i = 0; i < kShakeSubsteps; ++i) {
        stepSpring(bobOffset, bobVelocity, kBobDamping, kBobStiffness, step);
        stepSpring(swayOffset, swayVelocity, kSwayDamping, kSwayStiffness, step);
    }
    const bool moving = std::fabs(bobOffset) >= kRestOffset || std::fabs(bobVelocity) >= kRestVelocity ||
                        std::fabs(swayOffset) >= kRestOffset || std::fabs(swayVelocity) >= kRestVelocity;
    if (!moving) {
        bobOffset = bobVelocity = swayOffset = swayVelocity = 0.0f;
        shakeOffset = glm::vec3(0.0f);
        return;
    }
    glm::vec3 sideways(-forward.z, 0.0f, forward.x);
    const float length = glm::length(sideways);
    sideways = length > 1e-5f ? sideways / length : glm::vec3(1.0f, 0.0f, 0.0f);
    shakeOffset = glm::vec3(sideways.x * swayOffset, bobOffset, sideways.z * swayOffset);
}
