#include "render/KRHDRCalibrationInputHandler.h"

#include <algorithm>

#include "config/core/KRInputConfig.h"
#include "platform/KRGamepad.h"

namespace {

constexpr float kStickDegreesPerSecond = 90.0f;

} // namespace

float KRHDRCalibrationInputHandler::invertSign() const
{
    return config != nullptr && config->invertMouseY ? -1.0f : 1.0f;
}

void KRHDRCalibrationInputHandler::turn(float yawDegrees, float pitchDegrees)
{
    yaw = std::clamp(yaw - yawDegrees, -kYawLimit, kYawLimit);
    pitch = std::clamp(pitch - invertSign() * pitchDegrees, -kPitchLimit, kPitchLimit);
}

void KRHDRCalibrationInputHandler::ProcessMouseLook(double dx, double dy)
{
    const float s = (config != nullptr ? config->mouseSensitivity : 1.0f) * 0.1f;
    turn(float(dx) * s, float(dy) * s);
}

void KRHDRCalibrationInputHandler::ProcessGamepadLook(float dt)
{
    float x = 0.0f, y = 0.0f;
    KRGamepad::Stick(KRGamepad::RightX, KRGamepad::RightY, x, y);
    if (x == 0.0f && y == 0.0f) return;
    const float rate = kStickDegreesPerSecond * dt;
    turn(rate * x, rate * y);
}
