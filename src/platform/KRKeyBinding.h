// The binding of one input action to keyboard keys, a mouse button and gamepad inputs.
#pragma once
#include <cstdint>

struct KRKeyBinding {
    std::int32_t primary = -1;              // first keyboard key code; -1 unbound
    std::int32_t secondary = -1;            // second keyboard key code
    std::int32_t mouse = -1;                // mouse button (0..7 are tested)
    std::int32_t gamepad = -1;              // gamepad button 0..14
    std::int32_t gamepadAxis = -1;          // gamepad axis 0..5
    std::int32_t gamepadAxisDirection = 1;  // +1 or -1; 0 never matches

    bool operator==(const KRKeyBinding&) const = default;
};
