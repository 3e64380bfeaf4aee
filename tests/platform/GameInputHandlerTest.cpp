#include "platform/shell/GameInputHandler.h"

#include "platform/DebugConfig.h"
#include "hud/KRRadarSystem.h"
#include "hud/KRUIRenderer.h"
#include "platform/KRGamepad.h"
#include "platform/KRInputFrame.h"
#include "player/KRLocalPlayerController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

constexpr int kSpace = 32, kW = 87, kOne = 49, kF3 = 292;

class GameInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRGamepad::Reset();
        config.applyModernPreset();
        handler.Bind(player);
        handler.BindInputConfig(&config);
        handler.BindUIRenderer(&renderer);
        handler.BindRadarSystem(&radar);
        handler.frame = &current;
    }
    void TearDown() override
    {
        KRGamepad::Reset();
        DebugConfig::getInstance() = DebugConfig{};
    }

    void step(std::initializer_list<int> keys = {}, std::initializer_list<int> buttons = {})
    {
        current = KRInputFrame{};
        for (int key : keys)
            current.setKey(key);
        for (int button : buttons)
            current.setMouseButton(button);
        handler.ProcessInput(1.0 / 60.0);
    }

    KRInputConfig config;
    std::shared_ptr<KRLocalPlayerController> player = std::make_shared<KRLocalPlayerController>();
    KRUIRenderer renderer;
    KRRadarSystem radar;
    GameInputHandler handler;
    KRInputFrame current;
};

TEST_F(GameInput, JumpOncePerPressAndStandUpFirst)
{
    step({kSpace});
    EXPECT_TRUE(player->jumping);
    player->jumping = false; // landed, jump still held
    step({kSpace});
    EXPECT_FALSE(player->jumping);
    step();
    step({kSpace});
    EXPECT_TRUE(player->jumping);

    player->jumping = false;
    player->stance = KRLocalPlayerController::Crouched;
    step();
    step({kSpace});
    EXPECT_EQ(player->stance, KRLocalPlayerController::StandingUp);
    EXPECT_FALSE(player->jumping);
    step();
    step({kSpace}); // during the stance change: nothing
    EXPECT_EQ(player->stance, KRLocalPlayerController::StandingUp);
    EXPECT_FALSE(player->jumping);
}

TEST_F(GameInput, TheStickWinsOverTheKeyboard)
{
    KRPadState pad;
    pad.connected = true;
    pad.axes[KRGamepad::LeftY] = -0.5f;
    KRGamepad::Poll(pad);
    step({kW});
    EXPECT_EQ(player->moveIntent.x, 0.0f);
    EXPECT_GT(player->moveIntent.y, 0.0f);
    EXPECT_LT(player->moveIntent.y, 1.0f);
    KRGamepad::Poll(KRPadState{});
    step({kW});
    EXPECT_EQ(player->moveIntent, glm::vec2(0.0f, 1.0f));
}

TEST_F(GameInput, MouseAndStickLook)
{
    renderer.aimTransition = 0.0f;
    handler.ProcessMouseLook(100.0, 0.0);
    EXPECT_NEAR(handler.yaw, -10.0f, 1e-4); // 0.1 degree per unit
    handler.ProcessMouseLook(0.0, -2000.0);
    EXPECT_EQ(handler.pitch, 87.0f);
    handler.ProcessMouseLook(0.0, 4000.0);
    EXPECT_EQ(handler.pitch, -85.0f);
    EXPECT_GT(glm::length(player->lookDirection), 0.99f);

    handler.SetLookAngles(0.0f, 0.0f);
    KRPadState pad;
    pad.connected = true;
    pad.axes[KRGamepad::RightX] = 1.0f;
    KRGamepad::Poll(pad);
    handler.ProcessGamepadLook(0.5);
    EXPECT_NEAR(handler.yaw, -80.0f, 1e-3); // 160 degrees a second

    // A new facing from the game takes over the angles once.
    player->facing = glm::vec3(1.0f, 0.0f, 0.0f);
    ++player->facingRevision;
    handler.ProcessMouseLook(0.0, 0.0);
    EXPECT_NEAR(handler.yaw, 90.0f, 1e-4);

    // While the body lies as a ragdoll only the look offset moves.
    player->ragdollView = true;
    handler.ProcessMouseLook(-10000.0, 0.0);
    EXPECT_NEAR(handler.yaw, 90.0f, 1e-4);
    EXPECT_EQ(player->ragdollLookOffset.x, 110.0f);
}

TEST_F(GameInput, WaterBlocksDrawingAndFiring)
{
    struct Case {
        const char* what;
        bool treading;
        float wading;
        bool draws;
        bool fires;
    };
    const Case cases[] = {
        {"dry", false, 0.0f, true, true},
        {"wading at 0.8", false, 0.8f, false, false},
        {"wading at 0.79", false, 0.79f, true, true},
        {"treading water", true, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        renderer = KRUIRenderer{};
        player->treadingWater = c.treading;
        player->wading = c.wading > 0.0f;
        player->wadingDepthRatio = c.wading;
        step();
        step({}, {1}); // aim: draw
        EXPECT_EQ(renderer.weaponDrawn, c.draws) << c.what;
        renderer.weaponDrawn = true;
        renderer.holdBack = true; // keeps the forced holster away, so only the firing rule decides
        step({}, {0}); // fire
        EXPECT_EQ(renderer.shotsFired, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(renderer.fireButtonHeld, c.fires) << c.what;
    }
}

TEST_F(GameInput, AimWithBinocularsRaisedLowersThemAndDraws)
{
    radar.binocularsAvailable = radar.binocularsRaised = true;
    ::testing::internal::CaptureStdout();
    step({}, {1});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Binoculars] Deactivated\n");
    EXPECT_FALSE(radar.binocularsRaised);
    EXPECT_TRUE(renderer.weaponDrawn);
}

TEST_F(GameInput, NumberKeysSelectSlotsOnlyWithoutOpenViews)
{
    radar.equipmentViewOpen = true;
    step({kOne + 2});
    EXPECT_EQ(renderer.selectedSlot, 0);
    radar.equipmentViewOpen = false;
    radar.mapOpen = true;
    step();
    step({kOne + 2});
    EXPECT_EQ(renderer.selectedSlot, 0);
    radar.mapOpen = false;
    step();
    step({kOne + 2});
    EXPECT_EQ(renderer.selectedSlot, 3);
}

TEST_F(GameInput, DebugKeys)
{
    step({kF3});
    EXPECT_FALSE(handler.noclip); // debug keys off
    DebugConfig::getInstance().debugKeys = true;
    radar.mapOpen = true;
    step();
    step({kF3});
    EXPECT_TRUE(radar.mapOutage);
    EXPECT_FALSE(handler.noclip);
    radar.mapOpen = false;
    step();
    step({kF3});
    EXPECT_TRUE(handler.noclip);
    EXPECT_EQ(player->getCamera()->position.y, 16.0f);
    ::testing::internal::CaptureStdout();
    step({293});
    handler.ResetDebugToggles();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Debug: Wireframe ENABLED\n[Debug] Fly camera off for the new session\n");
    EXPECT_FALSE(handler.wireframe);
}

} // namespace
