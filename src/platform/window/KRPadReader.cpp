#include "platform/window/KRPadReader.h"

#include <iostream>

#include "platform/KRInputFrame.h"

void KRPadReader::dropIfUnplugged()
{
    if (m_slot < 0 || m_joysticks.present(m_slot))
        return;
    std::cout << "[Gamepad] Disconnected: " << m_name << std::endl;
    m_slot = -1;
    m_name.clear();
    m_nextScan = 0.0;
}

void KRPadReader::scan(double now)
{
    if (now < m_nextScan)
        return;
    m_nextScan = now + kScanInterval;
    for (int id = 0; id < kJoystickCount; ++id) {
        if (!m_joysticks.present(id) || !m_joysticks.isGamepad(id))
            continue;
        m_slot = id;
        m_name = m_joysticks.name(id);
        std::cout << "[Gamepad] Connected: " << m_name << " (slot " << id << ")" << std::endl;
        return;
    }
}

void KRPadReader::read(KRPadState& pad, double now)
{
    if (m_slot >= 0)
        dropIfUnplugged();
    else
        scan(now);
    if (m_slot < 0)
        return;
    pad.connected = true;
    pad.name = m_name;
    std::array<bool, 15> buttons{};
    std::array<float, 6> axes{};
    if (!m_joysticks.readGamepad(m_slot, buttons, axes))
        return;
    pad.buttons = buttons;
    for (int axis = 0; axis < 4; ++axis)
        pad.axes[axis] = axes[axis];
    for (int trigger = 4; trigger < 6; ++trigger)
        pad.axes[trigger] = (axes[trigger] + 1.0f) * 0.5f;
}
