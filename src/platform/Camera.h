// The viewer shared by the whole engine: position, orientation, a perspective projection whose
// far plane lies 10 % beyond the view distance, and a spring-driven shake. Every operation that
// changes pose or projection rebuilds the view-projection matrix at once.
#pragma once
#include <cstdint>

#include <glm/glm.hpp>

enum class AspectRatio : std::int32_t { Standard = 0, Wide = 1, Ultrawide = 2 };

class Camera {
public:
    // Vertical field of view in radians.
    Camera(const glm::vec3& position, float fovRadians, AspectRatio aspect, float nearPlane, float farPlane);
    Camera(const glm::vec3& position, float fovRadians, float aspect, float nearPlane, float farPlane);

    // 4:3 for Standard and any unknown value, 16:9 for Wide, 21:9 for Ultrawide.
    static float aspectOf(AspectRatio ratio);

    void SetPos(const glm::vec3& position);
    // Looks along a direction with up +y; a zero direction is the caller's to avoid.
    void SetLookAt(const glm::vec3& direction);
    // Forward from a direction (normalised) and up taken as given.
    void setOrientation(const glm::vec3& forward, const glm::vec3& up);
    // Forward from a direction and up made perpendicular to it; a near-zero direction changes nothing.
    void SetOrientation(const glm::vec3& direction, const glm::vec3& up);
    // The look-at of the current pose, without projection and shake.
    glm::mat4 getViewMatrix() const;

    void MoveForward(float distance);
    // Along up x forward, not normalised.
    void MoveRight(float distance);
    void MoveUp(float distance);

    void setViewDistance(float fovDegrees, float aspect, float nearPlane, float farPlane);
    // A multiplier below 1 zooms in and pushes the far plane out by the same factor (at most tenfold).
    void setFovMultiplier(float multiplier, float fovDegrees, float aspect, float nearPlane, float farPlane);

    // Kicks both shake springs; the strength is capped at 2 and lateral kicks alternate sides.
    void addShake(float strength);
    // Advances the springs by the frame time (at most 0.05 s) and updates shakeOffset.
    void updateShake(double dt);

    float farPlane = 0.0f;            // the view distance as last given
    glm::mat4 projection{0.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 lookDirection{0.0f};    // the direction last passed to SetLookAt or SetOrientation
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f}; // never changed by the camera
    glm::mat4 viewProjection{1.0f};
    float bobOffset = 0.0f;
    float bobVelocity = 0.0f;
    float swayOffset = 0.0f;
    float swayVelocity = 0.0f;
    float swaySign = 1.0f;
    glm::vec3 shakeOffset{0.0f};      // what the shake asks to add to the eye this frame
    bool shakeApplied = false;        // the frame loop has moved position by shakeOffset

private:
    void setProjection(float fovRadians, float aspect, float nearPlane, float farValue);
    void rebuild();
};
