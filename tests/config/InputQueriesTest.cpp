// The label of an action's binding, the key binding of a mod setting, and a cleared pad input
// staying cleared through a save and a fresh load.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "platform/KRGamepad.h"
#include "player/core/KRInputLabel.h"

using nlohmann::json;
using Action = KRInputAction;

namespace {

KRInputConfig withJump(KRKeyBinding binding)
{
    KRInputConfig input;
    input.bindings.clear();
    input.bindings[Action::Jump] = binding;
    return input;
}

TEST(InputLabel, NamesTheInputOfTheDeviceInUse)
{
    struct Case {
        const char* name;
        KRKeyBinding binding;
        bool pad;
        std::string expected;
    };
    const Case cases[] = {
        {"primary key", {.primary = 32, .secondary = 87}, false, "SPACE"},
        {"secondary key", {.secondary = 87}, false, "W"},
        {"left mouse", {.mouse = 0}, false, "Left Click"},
        {"right mouse", {.mouse = 1}, false, "Right Click"},
        {"middle mouse", {.mouse = 2}, false, "Middle Click"},
        {"fifth mouse button", {.mouse = 4}, false, "Mouse 5"},
        {"nothing bound", {}, false, "fallback"},
        {"pad button while the pad is in use", {.primary = 32, .gamepad = 0}, true, KRGamepad::ButtonLabel(0)},
        {"pad axis while the pad is in use", {.primary = 32, .gamepadAxis = 5}, true, KRGamepad::AxisLabel(5, 1)},
        {"pad button while the keyboard is in use", {.primary = 32, .gamepad = 0}, false, "SPACE"},
        {"no pad input while the pad is in use", {.primary = 32}, true, "SPACE"},
    };
    for (const Case& c : cases) {
        const KRInputConfig input = withJump(c.binding);
        EXPECT_EQ(KRInputLabel::boundKeyName(&input, Action::Jump, "fallback", c.pad), c.expected) << c.name;
    }
    const KRInputConfig input = withJump({.primary = 32});
    EXPECT_EQ(KRInputLabel::boundKeyName(nullptr, Action::Jump, "fallback", false), "fallback");
    EXPECT_EQ(KRInputLabel::boundKeyName(&input, Action::Fire, "fallback", false), "fallback");
}

TEST(InputLabel, TheConfigurationAnswersFromItsInputSettings)
{
    KRGameConfiguration config;
    config.input = withJump({.primary = 82});
    EXPECT_EQ(config.keyNameFor(Action::Jump, "x"), "R");
    EXPECT_EQ(config.keyNameFor(Action::Chat, "x"), "x");
}

TEST(ModKeyBinding, ReadsTheEffectiveValueOfTheModsSetting)
{
    KRGameConfiguration config;
    ConfigModSettings mod;
    mod.modFolder = "hunter-tools";
    ConfigModSetting key;
    key.id = "whistle";
    key.type = ConfigModSetting::Type::Key;
    key.defaultValue = {{"primary", "H"}};
    ConfigModSetting toggle;
    toggle.id = "loud";
    toggle.type = ConfigModSetting::Type::Toggle;
    toggle.defaultValue = true;
    mod.settings = {key, toggle};
    config.modSettings = {mod};

    const KRKeyBinding unbound;
    EXPECT_EQ(config.modKeyBinding("hunter-tools", "whistle"), KRKeyBinding{.primary = 72});
    config.modSettingValues["hunter-tools"]["whistle"] = {{"primary", "J"}, {"gamepad", "Y"}};
    EXPECT_EQ(config.modKeyBinding("hunter-tools", "whistle"), (KRKeyBinding{.primary = 74, .gamepad = 3}));
    EXPECT_EQ(config.modKeyBinding("hunter-tools", "loud"), unbound);
    EXPECT_EQ(config.modKeyBinding("hunter-tools", "missing"), unbound);
    EXPECT_EQ(config.modKeyBinding("other-mod", "whistle"), unbound);
}

TEST(KeyBindings, AClearedPadInputStaysClearedAfterSaveAndRestart)
{
    krtest::TempDirectory folder;
    const std::string path = configtest::writeConfig(folder, configtest::withBase());
    KRGameConfiguration config;
    ASSERT_TRUE(configtest::loadCaptured(config, path).ok);
    ASSERT_GE(config.input.bindings[Action::Jump].gamepad, 0);
    ASSERT_GE(config.input.bindings[Action::MoveForward].gamepadAxis, 0);
    config.input.bindings[Action::Jump].gamepad = -1;
    config.input.bindings[Action::MoveForward].gamepadAxis = -1;
    config.input.bindings[Action::MoveForward].gamepadAxisDirection = 1;
    config.input.bindings[Action::Reload].gamepad = -1;
    configtest::captured([&] { ASSERT_TRUE(config.save(path)); });

    KRGameConfiguration restarted;
    ASSERT_TRUE(configtest::loadCaptured(restarted, path).ok);
    EXPECT_EQ(restarted.input.bindings[Action::Jump].gamepad, -1);
    EXPECT_EQ(restarted.input.bindings[Action::MoveForward].gamepadAxis, -1);
    EXPECT_EQ(restarted.input.bindings[Action::Reload].gamepad, -1);
    EXPECT_EQ(restarted.input.bindings, config.input.bindings);
}

} // namespace
