#include "platform/window/KRPadReader.h"

#include "platform/KRInputFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Joysticks a test plugs in and out by hand.
struct ScriptedJoysticks final : KRPadReader::Joysticks {
    struct Stick {
        bool present = false;
        bool gamepad = true;
        std::string name;
        bool readable = true;
        std::array<bool, 15> buttons{};
        std::array<float, 6> axes{0, 0, 0, 0, -1, -1};
    };
    std::array<Stick, 16> sticks;
    int scans = 0;

    bool present(int id) override
    {
        if (id == 0)
            ++scans;
        return sticks[id].present;
    }
    bool isGamepad(int id) override { return sticks[id].gamepad; }
    std::string name(int id) override { return sticks[id].name; }
    bool readGamepad(int id, std::array<bool, 15>& buttons, std::array<float, 6>& axes) override
    {
        if (!sticks[id].readable)
            return false;
        buttons = sticks[id].buttons;
        axes = sticks[id].axes;
        return true;
    }
};

KRPadState readAt(KRPadReader& reader, double now)
{
    KRPadState pad;
    reader.read(pad, now);
    return pad;
}

TEST(PadReader, LowestGamepadWinsAndUnpluggingRescansAtOnce)
{
    ScriptedJoysticks joysticks;
    KRPadReader reader(joysticks);
    joysticks.sticks[1] = {.present = true, .gamepad = false};               // a joystick without a mapping
    joysticks.sticks[3] = {.present = true, .name = "Pad Three"};
    joysticks.sticks[5] = {.present = true, .name = "Pad Five"};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(readAt(reader, 0.0).name, "Pad Three");
    EXPECT_EQ(reader.slot(), 3);
    joysticks.sticks[3].present = false;
    EXPECT_FALSE(readAt(reader, 0.1).connected); // the disconnect pump
    const KRPadState next = readAt(reader, 0.2); // scans again at once
    EXPECT_TRUE(next.connected);
    EXPECT_EQ(next.name, "Pad Five");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[Gamepad] Connected: Pad Three (slot 3)\n[Gamepad] Disconnected: Pad Three\n"
              "[Gamepad] Connected: Pad Five (slot 5)\n");
}

TEST(PadReader, ScansAtMostOncePerSecondWhileNoneIsFound)
{
    ScriptedJoysticks joysticks;
    KRPadReader reader(joysticks);
    const double times[] = {0.0, 0.5, 0.99, 1.0, 1.7, 2.0};
    for (double now : times)
        EXPECT_FALSE(readAt(reader, now).connected);
    EXPECT_EQ(joysticks.scans, 3); // at 0, 1 and 2 seconds
}

TEST(PadReader, TriggersAreMappedAndUnreadableStatesStayZero)
{
    ScriptedJoysticks joysticks;
    KRPadReader reader(joysticks);
    joysticks.sticks[0] = {.present = true, .name = ""};
    joysticks.sticks[0].buttons[7] = true;
    joysticks.sticks[0].axes = {0.5f, -1.0f, 0.25f, 1.0f, -1.0f, 1.0f};
    ::testing::internal::CaptureStdout();
    const KRPadState pad = readAt(reader, 0.0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(pad.connected);
    EXPECT_EQ(pad.name, "");
    EXPECT_TRUE(pad.buttons[7]);
    EXPECT_EQ(pad.axes, (std::array<float, 6>{0.5f, -1.0f, 0.25f, 1.0f, 0.0f, 1.0f}));

    joysticks.sticks[0].readable = false;
    const KRPadState unread = readAt(reader, 0.1);
    EXPECT_TRUE(unread.connected);
    EXPECT_FALSE(unread.buttons[7]);
    EXPECT_EQ(unread.axes, (std::array<float, 6>{}));
}

} // namespace
