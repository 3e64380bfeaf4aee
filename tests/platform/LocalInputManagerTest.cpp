#include "platform/shell/LocalInputManager.h"

#include "ScriptedWindow.h"
#include "config/core/KRInputConfig.h"
#include "hud/KRRadarSystem.h"
#include "hud/KRUIRenderer.h"
#include "platform/shell/GameInputHandler.h"
#include "player/KRCreatureInputHandler.h"
#include "player/KRLocalPlayerController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

constexpr int kEscape = 256;

class InputManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRGamepad::Reset();
        config.applyModernPreset();
        manager.BindInputConfig(&config);
        manager.Bind(player);
        manager.BindRadarSystem(&radar);
        manager.BindUIRenderer(&renderer);
    }
    void TearDown() override { KRGamepad::Reset(); }

    // One frame: pump with the given keys held, then route it; returns what was printed.
    std::string frame(std::initializer_list<int> keys = {})
    {
        window.next = KRInputFrame{};
        window.next.pad = pad;
        for (int key : keys)
            window.next.setKey(key);
        ::testing::internal::CaptureStdout();
        manager.PumpInput(window, false);
        manager.ProcessLocalInput(1.0f / 60.0f);
        return ::testing::internal::GetCapturedStdout();
    }

    KRInputConfig config;
    std::shared_ptr<KRLocalPlayerController> player = std::make_shared<KRLocalPlayerController>();
    KRRadarSystem radar;
    KRUIRenderer renderer;
    LocalInputManager manager;
    krtest::ScriptedWindow window;
    KRPadState pad;
};

TEST_F(InputManager, EscapeTogglesThePauseMenuOncePerPress)
{
    struct Step {
        bool escapeHeld;
        bool menuAfter;
        const char* line;
    };
    const Step steps[] = {
        {true, true, "[InputTrace] Escape/Start opened the pause menu\n"},
        {true, true, ""},
        {false, true, ""},
        {true, false, "[InputTrace] Escape/Start closed the pause menu\n"},
    };
    renderer.scopeRaised = true;
    renderer.scopeZoomStep = 2;
    int index = 0;
    for (const Step& step : steps) {
        const std::string out = step.escapeHeld ? frame({kEscape}) : frame();
        EXPECT_EQ(manager.menu, step.menuAfter) << "step " << index;
        if (*step.line != '\0')
            EXPECT_THAT(out, ::testing::HasSubstr(step.line)) << "step " << index;
        else
            EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("Escape/Start"))) << "step " << index;
        ++index;
    }
    EXPECT_FALSE(renderer.scopeRaised); // opening the pause menu takes the scope down
    EXPECT_EQ(renderer.scopeZoomStep, 0);
}

TEST_F(InputManager, EscapeClosesWhatIsOpenFirst)
{
    struct Case {
        const char* what;
        std::function<void(KRRadarSystem&)> open;
        std::function<bool(const KRRadarSystem&)> stillOpen;
    };
    const Case cases[] = {
        {"map", [](auto& r) { r.mapAvailable = r.mapOpen = true; }, [](const auto& r) { return r.mapOpen; }},
        {"ship status", [](auto& r) { r.shipStatusOpen = true; }, [](const auto& r) { return r.shipStatusOpen; }},
        {"binoculars", [](auto& r) { r.binocularsRaised = true; }, [](const auto& r) { return r.binocularsRaised; }},
        {"loadout replace", [](auto& r) { r.weaponLoadoutReplacing = true; }, [](const auto& r) { return r.weaponLoadoutReplacing; }},
        {"equipment view", [](auto& r) { r.equipmentViewOpen = true; }, [](const auto& r) { return r.equipmentViewOpen; }},
    };
    for (const Case& c : cases) {
        radar = KRRadarSystem{};
        manager.menu = false;
        c.open(radar);
        frame({kEscape});
        EXPECT_FALSE(c.stillOpen(radar)) << c.what;
        EXPECT_FALSE(manager.menu) << c.what;
        frame();
    }
}

TEST_F(InputManager, EscapeWhileTypingDoesNothing)
{
    manager.textEntry = true;
    frame({kEscape});
    EXPECT_FALSE(manager.menu);
}

TEST_F(InputManager, StartButtonAndUnpluggedPadOpenThePauseMenu)
{
    pad.connected = true;
    frame();
    pad.buttons[KRGamepad::Start] = true;
    frame();
    EXPECT_TRUE(manager.menu);
    pad.buttons[KRGamepad::Start] = false;
    frame();
    pad.buttons[KRGamepad::Start] = true;
    frame();
    EXPECT_FALSE(manager.menu);

    pad.connected = false; // the pad in use goes away during play
    const std::string out = frame();
    EXPECT_TRUE(manager.menu);
    EXPECT_THAT(out, ::testing::HasSubstr("[Gamepad] Paused: the controller in use was disconnected\n"));

    // Unplugged while the pause menu is open: no line.
    pad = KRPadState{};
    pad.connected = true;
    pad.buttons[KRGamepad::A] = true;
    frame();
    pad.connected = false;
    EXPECT_THAT(frame(), ::testing::Not(::testing::HasSubstr("[Gamepad]")));
}

TEST_F(InputManager, MouseLookIsBlockedByOpenViewsAndTheInterface)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool turns;
    };
    const Case cases[] = {
        {"free", [] {}, true},
        {"equipment view", [&] { radar.equipmentViewOpen = true; }, false},
        {"map", [&] { radar.mapOpen = true; }, false},
        {"pause menu", [&] { manager.menu = true; }, false},
        {"interface has the mouse", [&] { manager.uiHasMouse = true; }, false},
        {"suspended", [&] { manager.suspended = true; }, false},
    };
    for (const Case& c : cases) {
        radar = KRRadarSystem{};
        manager.menu = manager.uiHasMouse = manager.suspended = false;
        manager.SetLookAngles(0.0f, 0.0f);
        window.recentres = 0;
        c.setUp();
        window.next = KRInputFrame{};
        window.next.mouseDeltaX = 30.0;
        manager.PumpInput(window, false);
        EXPECT_EQ(manager.GetHorizontalAngle() != 0.0f, c.turns) << c.what;
        EXPECT_EQ(window.recentres, c.turns ? 1 : 0) << c.what;
    }
}

TEST_F(InputManager, ScrollGoesToTheGameOnlyWhenTheInterfaceHasNoMouse)
{
    window.next = KRInputFrame{};
    window.next.scrollY = 2.0f;
    manager.PumpInput(window, true);
    EXPECT_EQ(manager.GetScrollDelta(), 0.0f);
    manager.PumpInput(window, false);
    EXPECT_EQ(manager.GetScrollDelta(), 2.0f);
}

TEST_F(InputManager, PossessionHandsTheViewBackAndForth)
{
    manager.SetLookAngles(30.0f, 10.0f);
    player->possessed = reinterpret_cast<KRDinoPlayerAvatar*>(player.get()); // any creature
    frame();
    EXPECT_TRUE(manager.possessing);
    EXPECT_EQ(manager.creature->yaw, 30.0f);
    manager.creature->SetLookAngles(-45.0f, 5.0f);
    player->possessed = nullptr;
    frame();
    EXPECT_FALSE(manager.possessing);
    EXPECT_EQ(manager.GetHorizontalAngle(), -45.0f);
    EXPECT_EQ(manager.GetVerticalAngle(), 5.0f);
}

TEST_F(InputManager, EquipmentViewCapturesTheFrameAndHeldKeysDoNotFireLater)
{
    radar.equipmentViewOpen = true;
    frame({82}); // R held while the equipment view has the input
    radar.equipmentViewOpen = false;
    frame({82});
    EXPECT_EQ(renderer.reloads, 0);
    frame();
    frame({82});
    EXPECT_EQ(renderer.reloads, 1);
}

TEST_F(InputManager, CinematicSkip)
{
    EXPECT_FALSE(manager.CheckSkipCinematic());
    window.next = KRInputFrame{};
    window.next.setMouseButton(1);
    manager.PumpInput(window, false);
    EXPECT_TRUE(manager.CheckSkipCinematic());
    window.next = KRInputFrame{};
    manager.PumpInput(window, false);
    EXPECT_FALSE(manager.CheckSkipCinematic());
}

} // namespace
