// The process-wide gamepad layer: the current and previous pad snapshot, consumed buttons, the
// stick dead zone, the input lock and which device (pad or keyboard and mouse) is in use.
// Buttons and axes use GLFW's gamepad numbering. Main thread only.
#pragma once
#include <cstdint>
#include <string>

struct KRPadState;
struct KRKeyBinding;

class KRGamepad {
public:
    static constexpr int kButtonCount = 15;
    static constexpr int kAxisCount = 6;
    static constexpr int kStickAxisCount = 4;
    static constexpr float kAxisThreshold = 0.45f;   // an axis direction counts as pressed from here
    static constexpr float kActivityChange = 0.02f;  // smaller axis changes are noise
    static constexpr double kMouseHandBack = 1600.0; // squared pointer travel that hands control back

    enum Button { A = 0, B, X, Y, LB, RB, Back, Start, Guide, L3, R3, DpadUp, DpadRight, DpadDown, DpadLeft };
    enum Axis { LeftX = 0, LeftY, RightX, RightY, LT, RT };

    struct ButtonNameEntry {
        int index;
        const char* name;   // the configuration name
        const char* label;  // what menus and hints show
    };
    struct AxisNameEntry {
        int index;
        const char* name;
        const char* negativeLabel;
        const char* positiveLabel;
    };
    static const ButtonNameEntry kButtonNames[kButtonCount];
    static const AxisNameEntry kAxisNames[kAxisCount];

    // Takes this frame's pad: keeps the previous snapshot, applies the input lock, releases
    // consumed buttons that were let go and switches the device in use on pad activity.
    static void Poll(const KRPadState& state);
    // Back to the state before the first Poll; the input lock is read again by the next Poll.
    static void Reset();

    // Stored clamped to [0.05, 0.5].
    static void SetStickDeadzone(float value);
    static float StickDeadzone();

    // From the window's cursor callback: far pointer travel hands control back to the mouse.
    static void NoteMouseMotion(double x, double y);
    // From key and mouse-button presses: keyboard and mouse become the device in use.
    static void NoteKeyboardOrMouseUse();

    static bool IsConnected();
    static const std::string& Name();
    static bool IsActiveDevice();
    // The flag set when the pad in use was unplugged; reading it clears it.
    static bool TakeDisconnectWhileInUse();
    static void SetUiOwnsPad(bool owns);
    static void SetTextEntryOwnsPad(bool owns);

    static bool ButtonDown(int button);
    static bool ButtonJustPressed(int button);
    static bool AnyButtonDown();
    // A held button reads released until it is let go.
    static void ConsumeButton(int button);

    // Triggers 0..1; sticks -1..1 and 0 while below the dead zone (no rescaling); 0 outside 0..5.
    static float Axis(int axis);
    // Two axes through a radial dead zone, rescaled so the edge of the zone reads 0.
    static void Stick(int axisX, int axisY, float& x, float& y);
    static bool AxisPastThreshold(int axis, int direction);
    static bool BindingDown(const KRKeyBinding& binding);
    // For key capture: the lowest button pressed since the previous poll (never the guide), else -1.
    static int FirstJustPressedButton();
    // For key capture: the first axis direction that went past the threshold since the previous poll.
    static bool FirstAxisJustPastThreshold(int& axis, int& direction);

    static std::string ButtonName(int button);
    static std::string ButtonLabel(int button);
    static int ButtonFromName(const std::string& name);
    static std::string AxisName(int axis, int direction);
    static int AxisFromName(const std::string& name, int& direction);
    static std::string AxisLabel(int axis, int direction);
    static std::string BindingLabel(const KRKeyBinding& binding);

    // Fills ImGui's gamepad navigation inputs (io.NavInputs) when ImGui has pad navigation on.
    static void FeedImGui();
};
