#include "player/KRLocalPlayerController.h"

#include <iostream>

namespace {

constexpr float kSwimRise = 1.0f;

float axis(bool positive, bool negative) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

} // namespace

KRLocalPlayerController::KRLocalPlayerController() : m_camera(glm::vec3(0.0f), 1.0471976f, AspectRatio::Wide, 0.1f, 16000.0f) {}

void KRLocalPlayerController::move(double, double, bool forward, bool backward, bool right, bool left)
{
    moveIntent = glm::vec2(axis(right, left), axis(forward, backward));
}

void KRLocalPlayerController::move(double, double, const glm::vec2& stick) { moveIntent = stick; }

void KRLocalPlayerController::jump(double) { jumping = true; }
void KRLocalPlayerController::swimUpward(double, double) { swimSpeed = kSwimRise; }
void KRLocalPlayerController::resetSwimSpeed() { swimSpeed = 0.0f; }
void KRLocalPlayerController::dive(double, double) { diving = true; }
void KRLocalPlayerController::stopDiving() { diving = false; }

void KRLocalPlayerController::beginCrouch(double)
{
    if (stance == Standing && !underwater && !treadingWater)
        stance = CrouchingDown;
}

void KRLocalPlayerController::beginStand(double)
{
    if (stance == Crouched)
        stance = StandingUp;
}

void KRLocalPlayerController::DBG_printLocationInformation()
{
    const glm::vec3 p = getPosition();
    std::cout << "[Debug] Location: " << p.x << ", " << p.y << ", " << p.z << std::endl;
}

void KRLocalPlayerController::lookAt(const glm::vec3& direction)
{
    lookDirection = direction;
    m_camera.SetLookAt(direction);
}

bool KRLocalPlayerController::isAlive(double) const { return alive; }
