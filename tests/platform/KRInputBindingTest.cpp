#include "platform/KRInputBinding.h"

#include "platform/KRKeyBinding.h"
#include "platform/KRBindingEdges.h"
#include "platform/KRGamepad.h"
#include "platform/KRInputFrame.h"

#include <gtest/gtest.h>

namespace {

class InputBinding : public ::testing::Test {
protected:
    void SetUp() override { KRGamepad::Reset(); }
    void TearDown() override { KRGamepad::Reset(); }
};

KRInputFrame frameWith(std::initializer_list<int> keys, std::initializer_list<int> buttons = {})
{
    KRInputFrame frame;
    for (int key : keys)
        frame.setKey(key);
    for (int button : buttons)
        frame.setMouseButton(button);
    return frame;
}

TEST_F(InputBinding, FrameKeepsOnlySampledKeysAndMouseButtons)
{
    KRInputFrame frame = frameWith({31, 32, 348, 349, 383}, {7, 8});
    EXPECT_FALSE(frame.keyDown(31));
    EXPECT_TRUE(frame.keyDown(32));
    EXPECT_TRUE(frame.keyDown(348));
    EXPECT_FALSE(frame.keyDown(349));
    EXPECT_FALSE(frame.keyDown(383));
    EXPECT_EQ(frame.keys[5], std::uint64_t{1} << (348 - 320));
    EXPECT_EQ(frame.mouseButtons, std::uint64_t{1} << 7);
}

TEST_F(InputBinding, DownTestsKeysThenMouseThenPad)
{
    KRPadState pad;
    pad.connected = true;
    pad.buttons[KRGamepad::X] = true;
    KRGamepad::Poll(pad);
    const KRInputFrame frame = frameWith({87, 265}, {1});
    struct Case {
        const char* what;
        KRKeyBinding binding;
        bool withFrame;
        bool down;
    };
    const Case cases[] = {
        {"primary key", {.primary = 87}, true, true},
        {"secondary key", {.primary = 83, .secondary = 265}, true, true},
        {"mouse button", {.mouse = 1}, true, true},
        {"released key", {.primary = 83}, true, false},
        {"unbound", {}, true, false},
        {"mouse 8 asks the pad", {.mouse = 8, .gamepad = KRGamepad::X}, true, true},
        {"pad button", {.gamepad = KRGamepad::X}, true, true},
        {"no frame: keys ignored", {.primary = 87}, false, false},
        {"no frame: pad asked", {.primary = 87, .gamepad = KRGamepad::X}, false, true},
        {"axis with direction 0", {.gamepadAxis = 0, .gamepadAxisDirection = 0}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRInputBinding::down(c.withFrame ? &frame : nullptr, c.binding), c.down) << c.what;
}

TEST_F(InputBinding, EdgesReportOnePressPerHold)
{
    KRBindingEdges edges;
    const KRKeyBinding jump{.primary = 32, .secondary = 32};
    const KRInputFrame held = frameWith({32});
    const KRInputFrame released = frameWith({});
    EXPECT_TRUE(edges.justPressed(&held, jump));
    EXPECT_FALSE(edges.justPressed(&held, jump)); // same frame, asked twice
    EXPECT_FALSE(edges.justPressed(&held, jump));
    EXPECT_FALSE(edges.justPressed(&released, jump));
    EXPECT_TRUE(edges.justPressed(&held, jump));

    // A key shared by two bindings keeps one state per edge object.
    const KRKeyBinding other{.primary = 32};
    EXPECT_FALSE(edges.justPressed(&held, other));
    KRBindingEdges second;
    EXPECT_TRUE(second.justPressed(&held, other));

    const KRKeyBinding mouse{.mouse = 0};
    const KRInputFrame clicked = frameWith({}, {0});
    EXPECT_TRUE(edges.justPressed(&clicked, mouse));
    EXPECT_FALSE(edges.justPressed(nullptr, mouse));
}

} // namespace
