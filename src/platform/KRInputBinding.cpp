#include "platform/KRInputBinding.h"

#include "platform/KRKeyBinding.h"
#include "platform/KRGamepad.h"
#include "platform/KRInputFrame.h"

namespace {

bool keyHeld(const KRInputFrame& frame, int code)
{
    return code >= 0 && code <= KRInputFrame::kLastSampledKey && frame.keyDown(code);
}

} // namespace

bool KRInputBinding::down(const KRInputFrame* frame, const KRKeyBinding& binding)
{
    if (frame != nullptr) {
        if (keyHeld(*frame, binding.primary) || keyHeld(*frame, binding.secondary) || frame->mouseDown(binding.mouse))
            return true;
    }
    return KRGamepad::BindingDown(binding);
}
