#include "player/KRCreatureInputHandler.h"

#include <algorithm>

#include "config/core/KRInputConfig.h"
#include "platform/KRGamepad.h"

namespace {

constexpr float kMinPitch = -85.0f;
constexpr float kMaxPitch = 87.0f;
constexpr float kPadDegreesPerSecond = 160.0f;

} // namespace

void KRCreatureInputHandler::SetLookAngles(float newYaw, float newPitch)
{
    yaw = newYaw;
    pitch = newPitch;
}

void KRCreatureInputHandler::ProcessMouseLook(double dx, double dy)
{
    const float sensitivity = (config != nullptr ? config->mouseSensitivity : 1.0f) * 0.1f;
    const float invert = config != nullptr && config->invertMouseY ? -1.0f : 1.0f;
    yaw -= static_cast<float>(sensitivity * dx);
    pitch = std::clamp(pitch - static_cast<float>(sensitivity * dy * invert), kMinPitch, kMaxPitch);
}

void KRCreatureInputHandler::ProcessGamepadLook(double dt)
{
    float x = 0.0f, y = 0.0f;
    KRGamepad::Stick(KRGamepad::RightX, KRGamepad::RightY, x, y);
    const float rate = (config != nullptr ? config->gamepadSensitivity : 1.0f) * kPadDegreesPerSecond;
    yaw -= static_cast<float>(dt) * rate * x * std::abs(x);
    pitch = std::clamp(pitch - static_cast<float>(dt) * rate * y * std::abs(y), kMinPitch, kMaxPitch);
}

void KRCreatureInputHandler::ProcessInput(double, bool) { scrollAccumulator = 0.0f; }
