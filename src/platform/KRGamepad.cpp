#include "platform/KRGamepad.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <imgui.h>

#include "platform/KRKeyBinding.h"
#include "platform/KRInputFrame.h"

namespace {

struct PadValues {
    bool connected = false;
    std::string name;
    std::array<bool, KRGamepad::kButtonCount> buttons{};
    std::array<float, KRGamepad::kStickAxisCount> sticks{};
    std::array<float, 2> triggers{};
};

struct Snapshot {
    PadValues current;
    PadValues previous;
    bool activeDevice = false;
    std::array<bool, KRGamepad::kButtonCount> consumed{};
    float stickDeadzone = 0.18f;
    bool uiOwnsPad = false;
    bool textEntryOwnsPad = false;
    bool disconnectedWhileInUse = false;
    double anchorX = 0.0;
    double anchorY = 0.0;
    bool anchorSet = false;
};

Snapshot g_pad;

// The input lock, read from the environment by the first Poll.
enum class LockState { Unread, Off, On };
LockState g_inputLock = LockState::Unread;

bool inputLocked()
{
    if (g_inputLock == LockState::Unread) {
        const char* value = std::getenv("KR_INPUT_LOCK");
        const bool on = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
        g_inputLock = on ? LockState::On : LockState::Off;
    }
    return g_inputLock == LockState::On;
}

bool validButton(int button) { return button >= 0 && button < KRGamepad::kButtonCount; }
bool validAxis(int axis) { return axis >= 0 && axis < KRGamepad::kAxisCount; }

// An axis of a snapshot clamped to its range (sticks -1..1, triggers 0..1), without the dead zone.
float clampedAxis(const PadValues& pad, int axis)
{
    if (axis < KRGamepad::kStickAxisCount)
        return std::clamp(pad.sticks[axis], -1.0f, 1.0f);
    return std::clamp(pad.triggers[axis - KRGamepad::kStickAxisCount], 0.0f, 1.0f);
}

bool pastThreshold(float value, int direction)
{
    if (direction > 0)
        return value >= KRGamepad::kAxisThreshold;
    if (direction < 0)
        return value <= -KRGamepad::kAxisThreshold;
    return false;
}

bool buttonActivity()
{
    for (int i = 0; i < KRGamepad::kButtonCount; ++i)
        if (g_pad.current.buttons[i] && !g_pad.previous.buttons[i])
            return true;
    return false;
}

bool axisActivity()
{
    for (int axis = 0; axis < KRGamepad::kAxisCount; ++axis) {
        const float now = clampedAxis(g_pad.current, axis);
        const float before = clampedAxis(g_pad.previous, axis);
        if (std::fabs(now - before) > KRGamepad::kActivityChange && std::fabs(now) >= g_pad.stickDeadzone)
            return true;
    }
    return false;
}

// A stick direction for ImGui: 0 inside the dead zone, else the value clamped to 0..1.
float navStick(float value)
{
    if (std::fabs(value) < g_pad.stickDeadzone)
        return 0.0f;
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

const KRGamepad::ButtonNameEntry KRGamepad::kButtonNames[kButtonCount] = {
    {0, "A", "A"},
    {1, "B", "B"},
    {2, "X", "X"},
    {3, "Y", "Y"},
    {4, "LB", "LB"},
    {5, "RB", "RB"},
    {6, "BACK", "Back"},
    {7, "START", "Start"},
    {8, "GUIDE", "Guide"},
    {9, "L3", "L3"},
    {10, "R3", "R3"},
    {11, "DPAD_UP", "D-Pad Up"},
    {12, "DPAD_RIGHT", "D-Pad Right"},
    {13, "DPAD_DOWN", "D-Pad Down"},
    {14, "DPAD_LEFT", "D-Pad Left"},
};

const KRGamepad::AxisNameEntry KRGamepad::kAxisNames[kAxisCount] = {
    {0, "LEFT_X", "Left Stick Left", "Left Stick Right"},
    {1, "LEFT_Y", "Left Stick Up", "Left Stick Down"},
    {2, "RIGHT_X", "Right Stick Left", "Right Stick Right"},
    {3, "RIGHT_Y", "Right Stick Up", "Right Stick Down"},
    {4, "LT", "LT", "LT"},
    {5, "RT", "RT", "RT"},
};

void KRGamepad::Poll(const KRPadState& state)
{
    g_pad.previous = g_pad.current;
    PadValues& current = g_pad.current;
    current.connected = state.connected;
    current.name = state.name;
    for (int i = 0; i < kButtonCount; ++i)
        current.buttons[i] = state.buttons[i];
    for (int i = 0; i < kStickAxisCount; ++i)
        current.sticks[i] = state.axes[i];
    current.triggers = {state.axes[LT], state.axes[RT]};

    if (g_pad.previous.connected && !current.connected) {
        if (g_pad.activeDevice)
            g_pad.disconnectedWhileInUse = true;
        g_pad.activeDevice = false;
    }
    if (inputLocked()) {
        current.buttons.fill(false);
        current.sticks.fill(0.0f);
        current.triggers.fill(0.0f);
    }
    for (int i = 0; i < kButtonCount; ++i)
        if (!current.buttons[i])
            g_pad.consumed[i] = false;
    if (!current.connected)
        return;
    if ((buttonActivity() || axisActivity()) && !g_pad.activeDevice) {
        g_pad.activeDevice = true;
        g_pad.anchorSet = false;
    }
}

void KRGamepad::Reset()
{
    g_pad = Snapshot{};
    g_inputLock = LockState::Unread;
}

void KRGamepad::SetStickDeadzone(float value) { g_pad.stickDeadzone = std::clamp(value, 0.05f, 0.5f); }
float KRGamepad::StickDeadzone() { return g_pad.stickDeadzone; }

void KRGamepad::NoteMouseMotion(double x, double y)
{
    if (!g_pad.activeDevice)
        return;
    if (!g_pad.anchorSet) {
        g_pad.anchorX = x;
        g_pad.anchorY = y;
        g_pad.anchorSet = true;
        return;
    }
    const double dx = x - g_pad.anchorX;
    const double dy = y - g_pad.anchorY;
    if (dx * dx + dy * dy > kMouseHandBack)
        g_pad.activeDevice = false;
}

void KRGamepad::NoteKeyboardOrMouseUse() { g_pad.activeDevice = false; }

bool KRGamepad::IsConnected() { return g_pad.current.connected; }
const std::string& KRGamepad::Name() { return g_pad.current.name; }
bool KRGamepad::IsActiveDevice() { return g_pad.current.connected && g_pad.activeDevice; }

bool KRGamepad::TakeDisconnectWhileInUse()
{
    const bool flag = g_pad.disconnectedWhileInUse;
    g_pad.disconnectedWhileInUse = false;
    return flag;
}

void KRGamepad::SetUiOwnsPad(bool owns) { g_pad.uiOwnsPad = owns; }
void KRGamepad::SetTextEntryOwnsPad(bool owns) { g_pad.textEntryOwnsPad = owns; }

bool KRGamepad::ButtonDown(int button)
{
    return validButton(button) && !g_pad.consumed[button] && g_pad.current.buttons[button];
}

bool KRGamepad::ButtonJustPressed(int button)
{
    return ButtonDown(button) && !g_pad.previous.buttons[button];
}

bool KRGamepad::AnyButtonDown()
{
    for (int i = 0; i < kButtonCount; ++i)
        if (ButtonDown(i))
            return true;
    return false;
}

void KRGamepad::ConsumeButton(int button)
{
    if (validButton(button) && g_pad.current.buttons[button])
        g_pad.consumed[button] = true;
}

float KRGamepad::Axis(int axis)
{
    if (!validAxis(axis))
        return 0.0f;
    const float value = clampedAxis(g_pad.current, axis);
    if (axis < kStickAxisCount && std::fabs(value) < g_pad.stickDeadzone)
        return 0.0f;
    return value;
}

void KRGamepad::Stick(int axisX, int axisY, float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    if (!validAxis(axisX) || !validAxis(axisY))
        return;
    const float rawX = clampedAxis(g_pad.current, axisX);
    const float rawY = clampedAxis(g_pad.current, axisY);
    const float length = std::sqrt(rawX * rawX + rawY * rawY);
    const float deadzone = g_pad.stickDeadzone;
    if (length <= deadzone)
        return;
    const float scale = std::min((length - deadzone) / (1.0f - deadzone), 1.0f);
    x = rawX / length * scale;
    y = rawY / length * scale;
}

bool KRGamepad::AxisPastThreshold(int axis, int direction)
{
    return validAxis(axis) && pastThreshold(clampedAxis(g_pad.current, axis), direction);
}

bool KRGamepad::BindingDown(const KRKeyBinding& binding)
{
    if (ButtonDown(binding.gamepad))
        return true;
    return binding.gamepadAxisDirection != 0 && AxisPastThreshold(binding.gamepadAxis, binding.gamepadAxisDirection);
}

int KRGamepad::FirstJustPressedButton()
{
    for (int i = 0; i < kButtonCount; ++i)
        if (i != Guide && ButtonJustPressed(i))
            return i;
    return -1;
}

bool KRGamepad::FirstAxisJustPastThreshold(int& axis, int& direction)
{
    static constexpr int kOrder[][2] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}, {2, -1}, {2, 1},
                                        {3, -1}, {3, 1}, {4, 1},  {5, 1}};
    for (const auto& [candidate, sign] : kOrder) {
        const bool now = pastThreshold(clampedAxis(g_pad.current, candidate), sign);
        const bool before = pastThreshold(clampedAxis(g_pad.previous, candidate), sign);
        if (now && !before) {
            axis = candidate;
            direction = sign;
            return true;
        }
    }
    return false;
}

std::string KRGamepad::ButtonName(int button) { return validButton(button) ? kButtonNames[button].name : ""; }
std::string KRGamepad::ButtonLabel(int button) { return validButton(button) ? kButtonNames[button].label : ""; }

int KRGamepad::ButtonFromName(const std::string& name)
{
    for (const ButtonNameEntry& entry : kButtonNames)
        if (name == entry.name)
            return entry.index;
    return -1;
}

std::string KRGamepad::AxisName(int axis, int direction)
{
    if (!validAxis(axis))
        return "";
    return std::string(kAxisNames[axis].name) + (direction < 0 ? "-" : "+");
}

int KRGamepad::AxisFromName(const std::string& name, int& direction)
{
    direction = 1;
    if (name.empty())
        return -1;
    std::string base = name;
    if (base.back() == '-' || base.back() == '+') {
        direction = base.back() == '-' ? -1 : 1;
        base.pop_back();
    }
    for (const AxisNameEntry& entry : kAxisNames)
        if (base == entry.name)
            return entry.index;
    return -1;
}

std::string KRGamepad::AxisLabel(int axis, int direction)
{
    if (!validAxis(axis))
        return "";
    return direction < 0 ? kAxisNames[axis].negativeLabel : kAxisNames[axis].positiveLabel;
}

std::string KRGamepad::BindingLabel(const KRKeyBinding& binding)
{
    if (binding.gamepad >= 0)
        return ButtonLabel(binding.gamepad);
    if (binding.gamepadAxis >= 0)
        return AxisLabel(binding.gamepadAxis, binding.gamepadAxisDirection);
    return "";
}

void KRGamepad::FeedImGui()
{
    ImGuiIO& io = ImGui::GetIO();
    if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) == 0)
        return;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    std::fill(std::begin(io.NavInputs), std::end(io.NavInputs), 0.0f);
    if (!g_pad.uiOwnsPad || g_pad.textEntryOwnsPad || !g_pad.current.connected)
        return;

    auto button = [&](ImGuiNavInput input, int padButton) {
        if (ButtonDown(padButton))
            io.NavInputs[input] = 1.0f;
    };
    button(ImGuiNavInput_Activate, A);
    button(ImGuiNavInput_Cancel, B);
    button(ImGuiNavInput_Menu, X);
    button(ImGuiNavInput_Input, Y);
    button(ImGuiNavInput_DpadLeft, DpadLeft);
    button(ImGuiNavInput_DpadRight, DpadRight);
    button(ImGuiNavInput_DpadUp, DpadUp);
    button(ImGuiNavInput_DpadDown, DpadDown);
    button(ImGuiNavInput_FocusPrev, LB);
    button(ImGuiNavInput_FocusNext, RB);
    button(ImGuiNavInput_TweakSlow, LB);
    button(ImGuiNavInput_TweakFast, RB);

    const float leftX = clampedAxis(g_pad.current, LeftX);
    const float leftY = clampedAxis(g_pad.current, LeftY);
    io.NavInputs[ImGuiNavInput_LStickLeft] = navStick(-leftX);
    io.NavInputs[ImGuiNavInput_LStickRight] = navStick(leftX);
    io.NavInputs[ImGuiNavInput_LStickUp] = navStick(-leftY);
    io.NavInputs[ImGuiNavInput_LStickDown] = navStick(leftY);
}
