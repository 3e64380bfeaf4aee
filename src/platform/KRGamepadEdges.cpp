#include "platform/KRGamepadEdges.h"

#include "platform/KRKeyBinding.h"
#include "platform/KRGamepad.h"

bool KRGamepadEdges::justPressed(int button)
{
    if (button < 0 || button >= KRGamepad::kButtonCount)
        return false;
    if (!KRGamepad::ButtonDown(button)) {
        m_buttonWasActive[button] = false;
        return false;
    }
    const bool pressed = !m_buttonWasActive[button];
    m_buttonWasActive[button] = true;
    return pressed;
}

bool KRGamepadEdges::axisJustPressed(int axis, int direction)
{
    if (axis < 0 || axis >= KRGamepad::kAxisCount || direction == 0)
        return false;
    const bool past = KRGamepad::AxisPastThreshold(axis, direction);
    bool& was = m_axisWasActive[axisSlot(axis, direction)];
    const bool pressed = past && !was;
    was = past;
    return pressed;
}

bool KRGamepadEdges::bindingJustPressed(const KRKeyBinding& binding)
{
    bool pressed = false;
    if (binding.gamepad >= 0 && binding.gamepad < KRGamepad::kButtonCount)
        pressed = justPressed(binding.gamepad);
    if (binding.gamepadAxis >= 0 && binding.gamepadAxis < KRGamepad::kAxisCount && binding.gamepadAxisDirection != 0)
        pressed = axisJustPressed(binding.gamepadAxis, binding.gamepadAxisDirection) || pressed;
    return pressed;
}

void KRGamepadEdges::reseed()
{
    for (int button = 0; button < KRGamepad::kButtonCount; ++button)
        m_buttonWasActive[button] = KRGamepad::ButtonDown(button);
    for (int axis = 0; axis < KRGamepad::kAxisCount; ++axis) {
        m_axisWasActive[axisSlot(axis, -1)] = KRGamepad::AxisPastThreshold(axis, -1);
        m_axisWasActive[axisSlot(axis, 1)] = KRGamepad::AxisPastThreshold(axis, 1);
    }
}

void KRGamepadEdges::clear()
{
    m_buttonWasActive.fill(false);
    m_axisWasActive.fill(false);
}
