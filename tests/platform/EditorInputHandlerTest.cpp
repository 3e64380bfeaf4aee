#include "platform/shell/EditorInputHandler.h"

#include "platform/KRInputFrame.h"
#include "support/ScriptedClock.h"
#include "world/KREditorController.h"

#include <gtest/gtest.h>

namespace {

class EditorInput : public ::testing::Test {
protected:
    void SetUp() override { handler.Bind(controller); }

    krtest::ScriptedClock clock{100.0};
    std::shared_ptr<KREditorController> controller = std::make_shared<KREditorController>(64.0f, 64.0f, 16.0f, nullptr, nullptr, 1.0f,
                                                                                       AspectRatio::Wide, 1.0f, 1000.0f);
    EditorInputHandler handler;
};

TEST_F(EditorInput, RightClickSwitchesPointerModeAndSkipsTheNextMotion)
{
    handler.ProcessMouseLook(10.0, 0.0);
    EXPECT_FLOAT_EQ(handler.yaw, -1.0f);
    handler.ProcessMouseButton(1, true);
    handler.ProcessMouseButton(1, true); // held: no second flip
    EXPECT_TRUE(handler.pointerMode);
    handler.ProcessMouseLook(10.0, 0.0);
    handler.ProcessMouseLook(10.0, 0.0); // pointer mode without the left button
    EXPECT_FLOAT_EQ(handler.yaw, -1.0f);
    handler.ProcessMouseButton(0, true);
    handler.ProcessMouseLook(10.0, 0.0); // the first motion after the press
    handler.ProcessMouseLook(10.0, -5000.0);
    EXPECT_FLOAT_EQ(handler.yaw, -2.0f);
    EXPECT_EQ(handler.pitch, 89.0f);
    handler.ProcessMouseButton(1, false);
    handler.ProcessMouseButton(1, true);
    EXPECT_FALSE(handler.pointerMode);
}

TEST_F(EditorInput, FixedKeysMoveByTheMeasuredStep)
{
    struct Case {
        std::vector<int> keys;
        double pause;
        float modifier;
        glm::vec3 moved;
    };
    const Case cases[] = {
        {{87}, 0.1, 1.0f, {0, 0, 20}},                // W
        {{265, 340}, 0.1, 3.0f, {0, 0, 60}},          // Up with Shift
        {{87, 340, 342}, 0.1, 0.25f, {0, 0, 5}},      // Shift and Alt: a quarter
        {{32}, 2.0, 1.0f, {0, 400, 0}},               // a long pause gives one long step
        {{87, 83}, 0.1, 1.0f, {0, 0, 0}},             // opposite keys cancel
    };
    for (const Case& c : cases) {
        controller->position = glm::vec3(0.0f);
        KRInputFrame frame;
        for (int key : c.keys)
            frame.setKey(key);
        clock.advance(c.pause);
        handler.ProcessInput(frame, 0.016);
        EXPECT_EQ(controller->speedModifier, c.modifier);
        EXPECT_NEAR(controller->position.x, c.moved.x, 1e-3);
        EXPECT_NEAR(controller->position.y, c.moved.y, 1e-3);
        EXPECT_NEAR(controller->position.z, c.moved.z, 1e-3);
    }
}

} // namespace
