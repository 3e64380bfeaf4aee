#include "config/core/KRInputConfig.h"

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Action = KRInputAction;
using Conflict = KRInputConfig::Conflict;

KRKeyBinding keys(int primary, int secondary = -1, int mouse = -1)
{
    return KRKeyBinding{.primary = primary, .secondary = secondary, .mouse = mouse};
}
KRKeyBinding withButton(KRKeyBinding binding, int button)
{
    binding.gamepad = button;
    return binding;
}
KRKeyBinding withAxis(KRKeyBinding binding, int axis, int direction)
{
    binding.gamepadAxis = axis;
    binding.gamepadAxisDirection = direction;
    return binding;
}

TEST(InputConfig, ActionNamesAndKeys)
{
    EXPECT_EQ(KRInputConfig::getActionConfigKey(Action::MoveForward), "moveForward");
    EXPECT_EQ(KRInputConfig::getActionName(Action::Aim), "Draw / Holster");
    EXPECT_EQ(KRInputConfig::getActionName(Action::TurnUp), "Look Up");
    EXPECT_EQ(KRInputConfig::getActionConfigKey(Action::Scoreboard), "scoreboard");
    EXPECT_EQ(KRInputConfig::getActionName(Action::Count), "Unknown");
    EXPECT_EQ(KRInputConfig::getActionConfigKey(Action::Count), "");

    // Every action is in exactly one group.
    std::map<Action, int> seen;
    for (const auto& group : KRInputConfig::actionGroups())
        for (Action action : group.actions)
            ++seen[action];
    EXPECT_EQ(seen.size(), 29u);
    for (const auto& [action, count] : seen)
        EXPECT_EQ(count, 1) << KRInputConfig::getActionName(action);
    EXPECT_STREQ(KRInputConfig::actionGroups()[3].title, "Multiplayer");
}

TEST(InputConfig, PresetsBindEveryAction)
{
    struct Row {
        Action action;
        KRKeyBinding modern;
        KRKeyBinding classic;
    };
    const Row rows[] = {
        {Action::MoveForward, withAxis(keys(87, 265), 1, -1), withAxis(keys(65), 1, -1)},
        {Action::MoveBackward, withAxis(keys(83, 264), 1, 1), withAxis(keys(90), 1, 1)},
        {Action::StrafeLeft, withAxis(keys(65), 0, -1), withAxis(keys(-1), 0, -1)},
        {Action::StrafeRight, withAxis(keys(68), 0, 1), withAxis(keys(-1), 0, 1)},
        {Action::TurnLeft, keys(-1), keys(263)},
        {Action::TurnRight, keys(-1), keys(262)},
        {Action::TurnUp, keys(-1), keys(265)},
        {Action::TurnDown, keys(-1), keys(264)},
        {Action::Jump, withButton(keys(32), 0), withButton(keys(32), 0)},
        {Action::Crouch, withButton(keys(341), 1), withButton(keys(88), 1)},
        {Action::RunToggle, keys(88), keys(340)},
        {Action::Fire, withAxis(keys(-1, -1, 0), 5, 1), withAxis(keys(-1, -1, 0), 5, 1)},
        {Action::Aim, withAxis(keys(-1, -1, 1), 4, 1), withAxis(keys(-1, -1, 1), 4, 1)},
        {Action::Reload, withButton(keys(82), 2), withButton(keys(82), 2)},
        {Action::CycleFireMode, withButton(keys(86), 3), withButton(keys(86), 3)},
        {Action::EquipmentMenu, withButton(keys(69), 13), withButton(keys(69), 13)},
        {Action::AnimalCall, withButton(keys(67), 5), withButton(keys(67), 5)},
        {Action::ChangeCall, withButton(keys(342), 4), withButton(keys(342), 4)},
        {Action::MapToggle, withButton(keys(77), 11), withButton(keys(77), 11)},
        {Action::ScopeToggle, withButton(keys(90, -1, 2), 10), withButton(keys(-1, -1, 2), 10)},
        {Action::BinocularsToggle, withButton(keys(66), 14), withButton(keys(66), 14)},
        {Action::Sprint, withButton(keys(340), 9), withButton(keys(-1), 9)},
        {Action::Interact, withButton(keys(70), 2), withButton(keys(70), 2)},
        {Action::PushToTalk, keys(81), keys(81)},
        {Action::HoldBreath, withButton(keys(71, -1, 3), 9), withButton(keys(71, -1, 3), 9)},
        {Action::NextWeapon, withButton(keys(-1), 12), withButton(keys(-1), 12)},
        {Action::PrevWeapon, keys(-1), keys(-1)},
        {Action::Chat, keys(84), keys(84)},
        {Action::Scoreboard, withButton(keys(258), 6), withButton(keys(258), 6)},
    };
    KRInputConfig modern;
    modern.bindings[Action::Count] = keys(1); // extra and changed entries are dropped
    modern.bindings[Action::Jump] = keys(5);
    modern.mouseSensitivity = 3.0f;
    modern.gamepadDeadzone = 0.3f;
    modern.applyModernPreset();
    KRInputConfig classic;
    classic.applyClassicPreset();
    EXPECT_EQ(modern.preset, "Modern");
    EXPECT_EQ(classic.preset, "Classic");
    EXPECT_EQ(modern.bindings.size(), 29u);
    EXPECT_EQ(classic.bindings.size(), 29u);
    EXPECT_EQ(modern.mouseSensitivity, 1.0f);
    EXPECT_EQ(modern.gamepadDeadzone, 0.3f); // the dead zone is not part of a preset
    for (const Row& row : rows) {
        EXPECT_EQ(modern.bindings.at(row.action), row.modern) << KRInputConfig::getActionName(row.action);
        EXPECT_EQ(classic.bindings.at(row.action), row.classic) << KRInputConfig::getActionName(row.action);
        const bool padBound = row.modern.gamepad >= 0 || row.modern.gamepadAxis >= 0;
        EXPECT_EQ(KRInputConfig::padUnboundByDesign(row.action), !padBound)
            << KRInputConfig::getActionName(row.action);
    }
}

TEST(InputConfig, GamepadDefaultsSetOnlyThePadPart)
{
    KRInputConfig::BindingMap map;
    map[Action::Fire] = withButton(keys(70), 3); // bound to an axis by default: keeps its button
    KRInputConfig::applyGamepadDefaults(map);
    EXPECT_EQ(map.at(Action::Fire), withAxis(withButton(keys(70), 3), 5, 1));
    EXPECT_EQ(map.at(Action::Jump), withButton(keys(-1), 0)); // inserted unbound but for its pad input
    EXPECT_EQ(map.count(Action::TurnLeft), 0u);
}

TEST(InputConfig, FindConflicts)
{
    KRInputConfig modern;
    modern.applyModernPreset();
    EXPECT_THAT(KRInputConfig::findConflicts(modern.bindings), ::testing::IsEmpty());
    KRInputConfig classic;
    classic.applyClassicPreset();
    EXPECT_THAT(KRInputConfig::findConflicts(classic.bindings), ::testing::IsEmpty());

    struct Case {
        const char* what;
        KRInputConfig::BindingMap map;
        std::vector<Conflict> expected;
    };
    const int fixed = KRInputConfig::kActionCount;
    const std::vector<Case> cases = {
        {"same key twice counts once", {{Action::MoveForward, keys(265, 265)}, {Action::TurnUp, keys(265)}}, {{0, 6, -1, 0, 265, 0}}},
        {"mouse button", {{Action::Fire, keys(-1, -1, 1)}, {Action::Aim, keys(-1, -1, 1)}}, {{11, 12, -1, 1, 1, 0}}},
        {"pad button", {{Action::Jump, withButton(keys(-1), 3)}, {Action::Crouch, withButton(keys(-1), 3)}}, {{8, 9, -1, 2, 3, 0}}},
        {"axis needs the same direction", {{Action::MoveForward, withAxis(keys(-1), 1, -1)}, {Action::MoveBackward, withAxis(keys(-1), 1, 1)}}, {}},
        {"axis", {{Action::MoveForward, withAxis(keys(-1), 1, 1)}, {Action::MoveBackward, withAxis(keys(-1), 1, 1)}}, {{0, 1, -1, 3, 1, 1}}},
        {"shared by design", {{Action::Reload, withButton(keys(82), 2)}, {Action::Interact, withButton(keys(82), 2)}}, {}},
        {"weapon slot key", {{Action::Jump, keys(53)}}, {{8, fixed, 1, 0, 53, 0}}},
        {"start button", {{Action::Jump, withButton(keys(-1), 7)}}, {{8, fixed, 0, 2, 7, 0}}},
        {"debug key whatever the context", {{Action::Chat, keys(290, 256)}}, {{27, fixed, 0, 0, 256, 0}, {27, fixed, 7, 0, 290, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRInputConfig::findConflicts(c.map), c.expected) << c.what;

    classic.bindings[Action::MoveForward].primary = 265;
    EXPECT_EQ(KRInputConfig::findConflicts(classic.bindings), (std::vector<Conflict>{{0, 6, -1, 0, 265, 0}}));
}

TEST(InputConfig, RemoveInputClearsOnlyTheConflictingPart)
{
    struct Case {
        Conflict conflict;
        KRKeyBinding before;
        KRKeyBinding after;
    };
    const Case cases[] = {
        {{0, 1, -1, 0, 65, 0}, keys(65, 65, 2), keys(-1, -1, 2)},
        {{0, 1, -1, 1, 2, 0}, keys(65, -1, 2), keys(65)},
        {{0, 1, -1, 2, 4, 0}, withButton(keys(65), 4), keys(65)},
        {{0, 1, -1, 3, 1, -1}, withAxis(withButton(keys(-1), 4), 1, -1), withAxis(withButton(keys(-1), 4), -1, -1)},
        {{0, 1, -1, 3, 1, 1}, withAxis(keys(-1), 1, -1), withAxis(keys(-1), 1, -1)},
        {{0, 1, -1, 7, 65, 0}, keys(65), keys(65)},
    };
    for (const Case& c : cases) {
        KRKeyBinding binding = c.before;
        KRInputConfig::removeInput(binding, c.conflict);
        EXPECT_EQ(binding, c.after) << "kind " << c.conflict.kind;
    }
}

TEST(InputConfig, RepairLoadedBindings)
{
    KRInputConfig preset;
    preset.applyModernPreset();
    struct Case {
        const char* what;
        std::function<void(KRInputConfig::BindingMap&)> edit;
        KRInputConfig::ActionSet keyboard;
        KRInputConfig::ActionSet pad;
        std::vector<std::string> notices;
        std::function<void(const KRInputConfig::BindingMap&, const KRInputConfig::ActionSet&)> check;
    };
    const std::vector<Case> cases = {
        {"old pad layout",
         [](auto& map) { map[Action::RunToggle].gamepad = 9; map[Action::Sprint].gamepad = 10; },
         {}, {Action::RunToggle, Action::Sprint, Action::Jump},
         {"The pad's sprint moves to the left stick click, the scope to the right"},
         [](const auto& map, const auto& pad) {
             EXPECT_EQ(map.at(Action::RunToggle).gamepad, -1);
             EXPECT_EQ(map.at(Action::Sprint).gamepad, 9);
             EXPECT_EQ(pad, KRInputConfig::ActionSet{Action::Jump});
         }},
        {"scope on the backward key",
         [](auto& map) { map[Action::ScopeToggle].primary = 264; },
         {}, {},
         {"Toggle Scope shared its key with Move Backward; the scope keeps its mouse button"},
         [](const auto& map, const auto&) { EXPECT_EQ(map.at(Action::ScopeToggle), withButton(keys(-1, -1, 2), 10)); }},
        {"fire moved to the right button",
         [](auto& map) { map[Action::Fire].mouse = 1; },
         {Action::Fire}, {},
         {"Draw / Holster's default input is already Fire Weapon's; left unbound there"},
         [](const auto& map, const auto&) {
             EXPECT_EQ(map.at(Action::Aim).mouse, -1);
             EXPECT_EQ(map.at(Action::Fire).mouse, 1);
         }},
        {"pad clash decided by the pad set",
         [](auto& map) { map[Action::Jump].gamepad = 1; },
         {Action::Jump}, {Action::Jump},
         {"Crouch's default input is already Jump's; left unbound there"},
         [](const auto& map, const auto&) { EXPECT_EQ(map.at(Action::Crouch).gamepad, -1); }},
        {"both named by the file: left alone",
         [](auto& map) { map[Action::Jump].primary = 341; },
         {Action::Jump, Action::Crouch}, {}, {},
         [](const auto& map, const auto&) { EXPECT_EQ(map.at(Action::Crouch).primary, 341); }},
        {"clash with a fixed input: left alone",
         [](auto& map) { map[Action::Jump].primary = 256; },
         {Action::Jump}, {}, {},
         [](const auto& map, const auto&) { EXPECT_EQ(map.at(Action::Jump).primary, 256); }},
    };
    for (const Case& c : cases) {
        KRInputConfig::BindingMap map = preset.bindings;
        c.edit(map);
        KRInputConfig::ActionSet pad = c.pad;
        EXPECT_EQ(KRInputConfig::repairLoaded(map, preset.bindings, c.keyboard, pad), c.notices) << c.what;
        c.check(map, pad);
    }
}

TEST(InputConfig, KeyAndMouseNames)
{
    struct KeyCase {
        int code;
        const char* name;
    };
    const KeyCase names[] = {{-1, "None"}, {256, "ESC"}, {320, "Unknown"}, {32, "SPACE"}, {92, "\\"}, {341, "L CTRL"},
                             {301, "F12"}, {348, "MENU"}, {48, "0"}, {90, "Z"}};
    for (const KeyCase& c : names)
        EXPECT_STREQ(KRInputConfig::getKeyName(c.code), c.name) << c.code;
    EXPECT_EQ(KRInputConfig::namedKeys().size(), 94u);
    EXPECT_EQ(KRInputConfig::namedKeys()[87], (std::pair<std::string, int>{"ESC", 256}));

    struct NameCase {
        const char* name;
        int code;
    };
    const NameCase codes[] = {{"LEFT_CONTROL", 341}, {"L CTRL", 341}, {"l ctrl", -1}, {"Unknown", -1}, {"None", -1},
                              {"", -1}, {"PAGE DOWN", 267}, {"RIGHT_ALT", 346}, {"ESC", 256}};
    for (const NameCase& c : codes)
        EXPECT_EQ(KRInputConfig::getKeyFromName(c.name), c.code) << c.name;

    EXPECT_EQ(KRInputConfig::getMouseButtonFromName("MOUSE4"), 3);
    EXPECT_EQ(KRInputConfig::getMouseButtonFromName("Mouse 4"), 3);
    EXPECT_EQ(KRInputConfig::getMouseButtonFromName("Mouse4"), -1);
    EXPECT_EQ(KRInputConfig::getMouseButtonFromName("mouse 4"), -1);
    EXPECT_STREQ(KRInputConfig::getMouseButtonName(7), "None");
    EXPECT_STREQ(KRInputConfig::getMouseButtonName(1), "Mouse Right");
}

TEST(InputConfig, BindingJsonForm)
{
    using json = nlohmann::json;
    EXPECT_EQ(KRInputConfig::bindingToJson(withButton(keys(87), 0)),
              json::parse(R"({"primary": "W", "secondary": "None", "mouse": "None", "gamepad": "A", "gamepadAxis": "None"})"));
    EXPECT_EQ(KRInputConfig::bindingToJson(withAxis(keys(-1, -1, 4), 1, 0)),
              json::parse(R"({"primary": "None", "secondary": "None", "mouse": "MOUSE5", "gamepad": "None", "gamepadAxis": "LEFT_Y+"})"));

    struct Case {
        const char* text;
        KRKeyBinding fallback;
        KRKeyBinding expected;
    };
    const Case cases[] = {
        {R"({"gamepadAxis": "LT"})", KRKeyBinding{}, withAxis(keys(-1), 4, 1)},
        {R"({"primary": "Q"})", withButton(keys(87), 3), withButton(keys(81), 3)},
        {R"({"primary": 81, "mouse": "Mouse Middle"})", keys(87), keys(87, -1, 2)},
        {R"({"primary": "NoSuchKey", "gamepad": "nope"})", withButton(keys(87), 3), keys(-1)},
        {R"("W")", keys(65), keys(65)},
        {R"({"gamepadAxis": "RIGHT_Y-"})", keys(65), withAxis(keys(65), 3, -1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KRInputConfig::bindingFromJson(json::parse(c.text), c.fallback), c.expected) << c.text;

    // A direction of 0 is written with "+" and reads back as +1.
    const KRKeyBinding zero = withAxis(keys(-1), 2, 0);
    EXPECT_EQ(KRInputConfig::bindingFromJson(KRInputConfig::bindingToJson(zero), KRKeyBinding{}), withAxis(keys(-1), 2, 1));

    // A written binding read over a fallback with pad inputs gives the written binding: a pad input
    // the player cleared does not come back from the preset.
    const KRKeyBinding padful = withAxis(withButton(keys(87), 3), 1, -1);
    for (const KRKeyBinding& written : {keys(87), withButton(keys(65), 0), withAxis(keys(-1), 4, 1)})
        EXPECT_EQ(KRInputConfig::bindingFromJson(KRInputConfig::bindingToJson(written), padful), written);
}

} // namespace
