#include "player/KRLocalPlayerController.h"

#include <algorithm>
#include <iostream>

namespace {

constexpr float kSwimRise = 1.0f;

float axis(bool positive, bool negative) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

} // namespace

KRLocalPlayerController::KRLocalPlayerController()
    : KRBasePlayerController(nullptr, nullptr), m_camera(glm::vec3(0.0f), 1.0471976f, AspectRatio::Wide, 0.1f, 16000.0f) {}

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

void KRLocalPlayerController::beginCrouch(double now)
{
    if (stance == Standing && !underwater && !treadingWater) {
        stance = CrouchingDown;
        crouchStartTime = now;
    }
}

void KRLocalPlayerController::beginStand(double)
{
    if (stance == Crouched) {
        stance = StandingUp;
        crouchStartTime = -1.0;
    }
}

double KRLocalPlayerController::getCrouchStartTime() const
{
    return stance == CrouchingDown || stance == Crouched ? crouchStartTime : -1.0;
}

void KRLocalPlayerController::applyDamage(float amount, double, const std::string& cause)
{
    if (!alive || amount <= 0.0f) return;
    health = std::max(0.0f, health - amount);
    lastDamageCause = cause;
    if (health <= 0.0f) alive = false;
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
