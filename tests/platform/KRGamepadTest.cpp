#include "platform/KRGamepad.h"

#include <imgui.h>

#include "platform/KRKeyBinding.h"
#include "platform/KRGamepadEdges.h"
#include "platform/KRInputFrame.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// A fresh gamepad layer per test, the input lock forced off.
class Gamepad : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment.unset("KR_INPUT_LOCK");
        KRGamepad::Reset();
    }
    void TearDown() override { KRGamepad::Reset(); }

    static KRPadState pad(std::initializer_list<int> held = {}, std::array<float, 6> axes = {0, 0, 0, 0, 0, 0})
    {
        KRPadState state;
        state.connected = true;
        state.name = "Test Pad";
        for (int button : held)
            state.buttons[button] = true;
        state.axes = axes;
        return state;
    }

    krtest::ScopedEnvironment environment;
};

TEST_F(Gamepad, DeadZoneIsClampedAndSticksUseARadialZone)
{
    struct Case {
        float deadzone;
        float x, y;
        float stored;
        float outX, outY;
    };
    const Case cases[] = {
        {0.18f, 0.6f, 0.8f, 0.18f, 0.6f, 0.8f},         // full deflection reads full
        {0.18f, 0.1f, 0.1f, 0.18f, 0.0f, 0.0f},         // inside the zone
        {0.9f, 0.6f, 0.0f, 0.5f, 0.2f, 0.0f},           // zone held to 0.5, rescaled from its edge
        {0.0f, 0.05f, 0.0f, 0.05f, 0.0f, 0.0f},         // zone held to 0.05; on its edge reads 0
        {0.18f, 3.0f, 0.0f, 0.18f, 1.0f, 0.0f},         // out-of-range values are clamped
    };
    for (const Case& c : cases) {
        KRGamepad::SetStickDeadzone(c.deadzone);
        KRGamepad::Poll(pad({}, {c.x, c.y, 0, 0, 0, 0}));
        float x = -9, y = -9;
        KRGamepad::Stick(KRGamepad::LeftX, KRGamepad::LeftY, x, y);
        EXPECT_FLOAT_EQ(KRGamepad::StickDeadzone(), c.stored);
        EXPECT_NEAR(x, c.outX, 1e-5) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.outY, 1e-5) << c.x << "," << c.y;
    }
    float x = 1, y = 1;
    KRGamepad::Stick(0, 6, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST_F(Gamepad, AxesTriggersAndThresholds)
{
    // Triggers come mapped to 0..1 by the window; a single stick axis is 0 inside the zone, not rescaled.
    KRGamepad::Poll(pad({}, {0.1f, -0.45f, -0.44f, 2.0f, 0.0f, 1.0f}));
    struct Case {
        int axis;
        float value;
        bool negativePast;
        bool positivePast;
    };
    const Case cases[] = {
        {0, 0.0f, false, false},    // inside the dead zone
        {1, -0.45f, true, false},   // exactly at the threshold
        {2, -0.44f, false, false},
        {3, 1.0f, false, true},     // clamped
        {4, 0.0f, false, false},    // trigger at rest
        {5, 1.0f, false, true},     // trigger fully pressed
        {6, 0.0f, false, false},    // no such axis
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(KRGamepad::Axis(c.axis), c.value) << c.axis;
        EXPECT_EQ(KRGamepad::AxisPastThreshold(c.axis, -1), c.negativePast) << c.axis;
        EXPECT_EQ(KRGamepad::AxisPastThreshold(c.axis, 1), c.positivePast) << c.axis;
        EXPECT_FALSE(KRGamepad::AxisPastThreshold(c.axis, 0));
    }
    EXPECT_TRUE(KRGamepad::BindingDown(KRKeyBinding{.gamepadAxis = 5, .gamepadAxisDirection = 1}));
    EXPECT_FALSE(KRGamepad::BindingDown(KRKeyBinding{.gamepadAxis = 5, .gamepadAxisDirection = 0}));
    EXPECT_TRUE(KRGamepad::BindingDown(KRKeyBinding{.gamepadAxis = 1, .gamepadAxisDirection = -1}));
}

TEST_F(Gamepad, SequencesSwitchBetweenPadAndKeyboard)
{
    // Each step is a poll or a note from the window; after it, whether the pad is the device in use.
    enum Kind { Poll, Key, Mouse };
    struct Step {
        Kind kind;
        KRPadState state;
        double x, y;
        bool active;
    };
    const Step steps[] = {
        {Poll, pad(), 0, 0, false},                                 // connected, idle
        {Poll, pad({}, {0.1f, 0, 0, 0, 0, 0}), 0, 0, false},        // moves inside the dead zone
        {Poll, pad({}, {1.0f, 0, 0, 0, 0, 0}), 0, 0, true},         // stick pushed
        {Mouse, {}, 100, 100, true},                                // sets the anchor
        {Mouse, {}, 130, 120, true},                                // 36 units away: not far enough
        {Mouse, {}, 141, 100, false},                               // 41 units: the mouse takes over
        {Poll, pad({}, {1.0f, 0, 0, 0, 0, 0}), 0, 0, false},        // held still at full: no activity
        {Poll, pad({}, {1.0f, 0, 0, 0, 0.5f, 0}), 0, 0, true},      // trigger squeezed
        {Key, {}, 0, 0, false},                                     // a key press
        {Poll, pad({0}), 0, 0, true},                               // button A pressed
        {Poll, pad({0}), 0, 0, true},                               // A held
        {Poll, KRPadState{}, 0, 0, false},                          // unplugged
    };
    int index = 0;
    for (const Step& step : steps) {
        if (step.kind == Poll)
            KRGamepad::Poll(step.state);
        else if (step.kind == Key)
            KRGamepad::NoteKeyboardOrMouseUse();
        else
            KRGamepad::NoteMouseMotion(step.x, step.y);
        EXPECT_EQ(KRGamepad::IsActiveDevice(), step.active) << "step " << index;
        ++index;
    }
    EXPECT_TRUE(KRGamepad::TakeDisconnectWhileInUse());
    EXPECT_FALSE(KRGamepad::TakeDisconnectWhileInUse());

    // Unplugging a pad that was not in use sets nothing.
    KRGamepad::Poll(pad());
    KRGamepad::Poll(KRPadState{});
    EXPECT_FALSE(KRGamepad::TakeDisconnectWhileInUse());
}

TEST_F(Gamepad, ConsumedButtonsReadReleasedUntilLetGo)
{
    KRGamepad::Poll(pad({KRGamepad::B}));
    EXPECT_TRUE(KRGamepad::ButtonJustPressed(KRGamepad::B));
    KRGamepad::ConsumeButton(KRGamepad::B);
    EXPECT_FALSE(KRGamepad::ButtonDown(KRGamepad::B));
    EXPECT_FALSE(KRGamepad::AnyButtonDown());
    KRGamepad::Poll(pad({KRGamepad::B}));
    EXPECT_FALSE(KRGamepad::ButtonDown(KRGamepad::B));
    KRGamepad::Poll(pad());
    KRGamepad::Poll(pad({KRGamepad::B}));
    EXPECT_TRUE(KRGamepad::ButtonJustPressed(KRGamepad::B));
    KRGamepad::ConsumeButton(-1);
    KRGamepad::ConsumeButton(15);
    EXPECT_FALSE(KRGamepad::ButtonDown(15));
}

TEST_F(Gamepad, InputLockFromTheEnvironment)
{
    struct Case {
        const char* value;
        bool locked;
    };
    const Case cases[] = {{"0", false}, {"", false}, {"1", true}, {"yes", true}, {"00", true}};
    for (const Case& c : cases) {
        environment.set("KR_INPUT_LOCK", c.value);
        KRGamepad::Reset();
        KRGamepad::Poll(pad({KRGamepad::A}, {1, 0, 0, 0, 0, 1}));
        EXPECT_EQ(KRGamepad::ButtonDown(KRGamepad::A), !c.locked) << c.value;
        EXPECT_EQ(KRGamepad::Axis(KRGamepad::RT) == 0.0f, c.locked) << c.value;
        EXPECT_TRUE(KRGamepad::IsConnected()) << c.value;
    }
}

TEST_F(Gamepad, KeyCaptureSkipsTheGuideButtonAndTakesAxesInOrder)
{
    KRGamepad::Poll(pad());
    KRGamepad::Poll(pad({KRGamepad::Guide, KRGamepad::R3}, {0, 0.9f, -0.9f, 0, 0, 0}));
    EXPECT_EQ(KRGamepad::FirstJustPressedButton(), KRGamepad::R3);
    int axis = -1, direction = 0;
    ASSERT_TRUE(KRGamepad::FirstAxisJustPastThreshold(axis, direction));
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(direction, 1);
    KRGamepad::Poll(pad({KRGamepad::Guide, KRGamepad::R3}, {0, 0.9f, -0.9f, 0, 0, 0}));
    EXPECT_EQ(KRGamepad::FirstJustPressedButton(), -1);
    EXPECT_FALSE(KRGamepad::FirstAxisJustPastThreshold(axis, direction));
}

TEST_F(Gamepad, NamesAndLabels)
{
    struct AxisCase {
        const char* text;
        int axis;
        int direction;
    };
    const AxisCase axes[] = {{"LEFT_Y-", 1, -1}, {"RT", 5, 1}, {"RIGHT_X+", 2, 1}, {"left_x", -1, 1}, {"", -1, 1}, {"-", -1, -1}};
    for (const AxisCase& c : axes) {
        int direction = 0;
        EXPECT_EQ(KRGamepad::AxisFromName(c.text, direction), c.axis) << c.text;
        EXPECT_EQ(direction, c.direction) << c.text;
    }
    EXPECT_EQ(KRGamepad::ButtonFromName("DPAD_LEFT"), 14);
    EXPECT_EQ(KRGamepad::ButtonFromName("start"), -1);
    EXPECT_EQ(KRGamepad::ButtonName(6), "BACK");
    EXPECT_EQ(KRGamepad::ButtonLabel(6), "Back");
    EXPECT_EQ(KRGamepad::ButtonName(15), "");
    EXPECT_EQ(KRGamepad::AxisName(1, -1), "LEFT_Y-");
    EXPECT_EQ(KRGamepad::AxisName(4, 0), "LT+");
    EXPECT_EQ(KRGamepad::AxisLabel(3, -1), "Right Stick Up");
    EXPECT_EQ(KRGamepad::BindingLabel(KRKeyBinding{.gamepad = 13, .gamepadAxis = 1}), "D-Pad Down");
    EXPECT_EQ(KRGamepad::BindingLabel(KRKeyBinding{.gamepadAxis = 0, .gamepadAxisDirection = -1}), "Left Stick Left");
    EXPECT_EQ(KRGamepad::BindingLabel(KRKeyBinding{}), "");
}

TEST_F(Gamepad, EdgesArePerHandler)
{
    KRGamepadEdges first, second;
    KRGamepad::Poll(pad({KRGamepad::A}));
    EXPECT_TRUE(first.justPressed(KRGamepad::A));
    EXPECT_TRUE(second.justPressed(KRGamepad::A));
    EXPECT_FALSE(first.justPressed(KRGamepad::A));
    KRGamepad::Poll(pad({KRGamepad::A}, {0, 0, 0, 0, 0, 0.8f}));
    const KRKeyBinding fire{.gamepadAxis = 5, .gamepadAxisDirection = 1};
    EXPECT_TRUE(first.bindingJustPressed(fire));
    EXPECT_FALSE(first.bindingJustPressed(fire));

    // Reseeding takes held inputs as seen; clearing forgets them.
    KRGamepadEdges reseeded;
    reseeded.reseed();
    EXPECT_FALSE(reseeded.justPressed(KRGamepad::A));
    EXPECT_FALSE(reseeded.axisJustPressed(5, 1));
    reseeded.clear();
    EXPECT_TRUE(reseeded.justPressed(KRGamepad::A));
    EXPECT_FALSE(reseeded.axisJustPressed(5, 0));
}

TEST_F(Gamepad, FeedsImGuiNavigationWhenTheInterfaceOwnsThePad)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    KRGamepad::Poll(pad({KRGamepad::A, KRGamepad::DpadUp, KRGamepad::LB}, {-0.1f, -0.7f, 0, 0, 0, 0}));

    KRGamepad::FeedImGui(); // pad navigation off in ImGui: nothing declared
    EXPECT_EQ(io.BackendFlags & ImGuiBackendFlags_HasGamepad, 0);

    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    KRGamepad::SetUiOwnsPad(true);
    KRGamepad::FeedImGui();
    EXPECT_NE(io.BackendFlags & ImGuiBackendFlags_HasGamepad, 0);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 1.0f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Cancel], 0.0f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_DpadUp], 1.0f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_FocusPrev], 1.0f);
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], 0.7f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_LStickDown], 0.0f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_LStickLeft], 0.0f); // inside the dead zone

    KRGamepad::SetTextEntryOwnsPad(true);
    KRGamepad::FeedImGui();
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_Activate], 0.0f);
    EXPECT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], 0.0f);
    ImGui::DestroyContext();
}

} // namespace
