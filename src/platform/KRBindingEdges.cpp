#include "platform/KRBindingEdges.h"

#include "platform/KRKeyBinding.h"
#include "platform/KRInputFrame.h"

bool KRBindingEdges::edge(std::map<int, bool>& wasDown, int code, bool down)
{
    if (code < 0)
        return false;
    bool& was = wasDown[code];
    const bool pressed = down && !was;
    was = down;
    return pressed;
}

bool KRBindingEdges::justPressed(const KRInputFrame* frame, const KRKeyBinding& binding)
{
    bool pressed = false;
    if (frame != nullptr) {
        const auto keyDown = [&](int code) { return code <= KRInputFrame::kLastSampledKey && frame->keyDown(code); };
        pressed = edge(m_keyWasDown, binding.primary, keyDown(binding.primary)) || pressed;
        pressed = edge(m_keyWasDown, binding.secondary, keyDown(binding.secondary)) || pressed;
        pressed = edge(m_mouseWasDown, binding.mouse, frame->mouseDown(binding.mouse)) || pressed;
    }
    return m_pad.bindingJustPressed(binding) || pressed;
}
