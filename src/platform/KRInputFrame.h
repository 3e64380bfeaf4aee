// One frame's input snapshot, filled by the platform window and read by every input handler.
// Key codes are GLFW key codes, mouse buttons GLFW button numbers, the pad in GLFW's gamepad order.
#pragma once
#include <array>
#include <cstdint>
#include <string>

// The gamepad in use this frame.
struct KRPadState {
    static constexpr int kButtonCount = 15;
    static constexpr int kAxisCount = 6;

    bool connected = false;
    std::string name;                                // as the window system reports it; empty when none
    std::array<bool, kButtonCount> buttons{};        // A, B, X, Y, LB, RB, back, start, guide, L3, R3, d-pad up, right, down, left
    std::array<float, kAxisCount> axes{};            // left X, left Y, right X, right Y (-1..1), then LT and RT (0..1)
};

struct KRInputFrame {
    static constexpr int kFirstSampledKey = 32;
    static constexpr int kLastSampledKey = 348;
    static constexpr int kMouseButtonCount = 8;

    std::array<std::uint64_t, 6> keys{}; // bit k of word k / 64: key code k is held
    std::uint64_t mouseButtons = 0;      // bit n: mouse button n (0..7) is held
    double mouseDeltaX = 0.0;            // pointer motion in screen units since the previous pump
    double mouseDeltaY = 0.0;
    double cursorX = 0.0;                // pointer position relative to the window's top-left corner
    double cursorY = 0.0;
    KRPadState pad;
    float scrollX = 0.0f;                // scroll offsets since the previous pump
    float scrollY = 0.0f;

    // Whether key code k is held; false for codes outside the 384-bit set.
    bool keyDown(int code) const
    {
        return code >= 0 && code < 384 && (keys[code / 64] >> (code % 64) & 1u) != 0;
    }
    // Marks a key held; codes outside the sampled range 32..348 are never set.
    void setKey(int code)
    {
        if (code >= kFirstSampledKey && code <= kLastSampledKey)
            keys[code / 64] |= std::uint64_t{1} << (code % 64);
    }
    bool mouseDown(int button) const
    {
        return button >= 0 && button < kMouseButtonCount && (mouseButtons >> button & 1u) != 0;
    }
    // Marks a mouse button held; buttons above 7 are ignored.
    void setMouseButton(int button)
    {
        if (button >= 0 && button < kMouseButtonCount)
            mouseButtons |= std::uint64_t{1} << button;
    }
};
