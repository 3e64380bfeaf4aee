#include "platform/shell/EditorInputHandler.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "platform/KRClock.h"
#include "config/core/KRInputConfig.h"
#include "platform/KRInputFrame.h"
#include "world/KREditorController.h"

namespace {

enum Key : int {
    Space = 32, A = 65, D = 68, E = 69, Q = 81, S = 83, W = 87, Right = 262, Left = 263, Down = 264, Up = 265,
    LeftShift = 340, LeftControl = 341, LeftAlt = 342, RightShift = 344, RightAlt = 346,
};

constexpr float kSlow = 0.25f;
constexpr float kFast = 3.0f;

} // namespace

void EditorInputHandler::Bind(std::shared_ptr<KREditorController> newController)
{
    controller = std::move(newController);
    lastTime = krClockSeconds();
}

void EditorInputHandler::SetLookAngles(float newYaw, float newPitch)
{
    yaw = newYaw;
    pitch = newPitch;
}

void EditorInputHandler::ProcessMouseButton(int button, bool pressed)
{
    if (button == 1) {
        if (pressed && !rightButtonDown) {
            pointerMode = !pointerMode;
            rightButtonDown = true;
            skipNextLook = true;
        } else if (!pressed) {
            rightButtonDown = false;
        }
    } else if (button == 0 && pointerMode) {
        leftButtonHeld = pressed;
        if (pressed)
            skipNextLook = true;
    }
}

void EditorInputHandler::ProcessMouseLook(double dx, double dy)
{
    const bool skip = skipNextLook;
    skipNextLook = false;
    if (!controller || skip || (pointerMode && !leftButtonHeld))
        return;
    const float sensitivity = (config != nullptr ? config->mouseSensitivity : 1.0f) * 0.1f;
    const float invert = config != nullptr && config->invertMouseY ? -1.0f : 1.0f;
    yaw -= static_cast<float>(sensitivity * dx);
    pitch = std::clamp(pitch - static_cast<float>(invert * sensitivity * dy), -kMaxPitch, kMaxPitch);
    const float yawRadians = glm::radians(yaw);
    const float pitchRadians = glm::radians(pitch);
    controller->lookAt(glm::vec3(std::sin(yawRadians) * std::cos(pitchRadians), std::sin(pitchRadians),
                                 std::cos(yawRadians) * std::cos(pitchRadians)));
}

void EditorInputHandler::ProcessInput(const KRInputFrame& frame, double)
{
    if (!controller)
        return;
    const double now = krClockSeconds();
    const double step = now - lastTime;
    lastTime = now;
    const auto held = [&](int first, int second) { return frame.keyDown(first) || frame.keyDown(second); };
    const float modifier = held(LeftAlt, RightAlt) ? kSlow : held(LeftShift, RightShift) ? kFast : 1.0f;
    controller->setSpeedModifier(modifier);
    if (held(W, Up))
        controller->moveForward(step);
    if (held(S, Down))
        controller->moveForward(-step);
    if (held(D, Right))
        controller->strafeRight(step);
    if (held(A, Left))
        controller->strafeRight(-step);
    if (held(Space, E))
        controller->moveUp(step);
    if (held(LeftControl, Q))
        controller->moveUp(-step);
}
