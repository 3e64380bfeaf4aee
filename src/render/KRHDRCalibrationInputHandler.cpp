#include "render/KRHDRCalibrationInputHandler.h"

#include <algorithm>
#include <cmath>

#include "config/core/KRInputConfig.h"
#include "platform/KRGamepad.h"

void KRHDRCalibrationInputHandler::ProcessMouseLook(double dx, double dy)
{
    const float sensitivity = (config != nullptr ? config->mouseSensitivity : 1.0f) * 0.1f;
    yaw -= static_cast<float>(sensitivity * dx);
    pitch = std::clamp(pitch - static_cast<float>(sensitivity * dy), -85.0f, 87.0f);
}

void KRHDRCalibrationInputHandler::ProcessGamepadLook(double dt)
{
    float x = 0.0f, y = 0.0f;
    KRGamepad::Stick(KRGamepad::RightX, KRGamepad::RightY, x, y);
    const float rate = (config != nullptr ? config->gamepadSensitivity : 1.0f) * 160.0f;
    yaw -= static_cast<float>(dt) * rate * x;
    pitch = std::clamp(pitch - static_cast<float>(dt) * rate * y, -85.0f, 87.0f);
}
