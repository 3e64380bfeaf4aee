#include "config/core/KRInputConfig.h"

#include <array>

namespace {

using Action = KRInputAction;

struct ActionInfo {
    const char* configKey;
    const char* displayName;
};

constexpr std::array<ActionInfo, KRInputConfig::kActionCount> kActions = {{
    {"moveForward", "Move Forward"},
    {"moveBackward", "Move Backward"},
    {"strafeLeft", "Strafe Left"},
    {"strafeRight", "Strafe Right"},
    {"turnLeft", "Turn Left"},
    {"turnRight", "Turn Right"},
    {"turnUp", "Look Up"},
    {"turnDown", "Look Down"},
    {"jump", "Jump"},
    {"crouch", "Crouch"},
    {"runToggle", "Run/Walk Toggle"},
    {"fire", "Fire Weapon"},
    {"aim", "Draw / Holster"},
    {"reload", "Reload"},
    {"cycleFireMode", "Cycle Fire Mode"},
    {"equipmentMenu", "Equipment Menu"},
    {"animalCall", "Animal Call"},
    {"changeCall", "Change Call"},
    {"mapToggle", "Toggle Map"},
    {"scopeToggle", "Toggle Scope"},
    {"binocularsToggle", "Binoculars"},
    {"sprint", "Sprint"},
    {"interact", "Interact"},
    {"pushToTalk", "Push to Talk"},
    {"holdBreath", "Hold Breath"},
    {"nextWeapon", "Next Weapon"},
    {"prevWeapon", "Previous Weapon"},
    {"chat", "Chat"},
    {"scoreboard", "Scoreboard"},
}};

bool validAction(Action action)
{
    const auto value = static_cast<int>(action);
    return value >= 0 && value < KRInputConfig::kActionCount;
}

// The keyboard and mouse part of a preset: keys and mouse button of one action.
struct KeyRow {
    Action action;
    int primary;
    int secondary;
    int mouse;
};

// GLFW key codes used by the presets.
enum Key : int {
    Space = 32, A = 65, B = 66, C = 67, D = 68, E = 69, F = 70, G = 71, M = 77, Q = 81, R = 82,
    S = 83, T = 84, V = 86, W = 87, X = 88, Z = 90, Tab = 258, Right = 262, Left = 263, Down = 264,
    Up = 265, LeftShift = 340, LeftControl = 341, LeftAlt = 342,
};

constexpr KeyRow kModernKeys[] = {
    {Action::MoveForward, W, Up, -1},       {Action::MoveBackward, S, Down, -1},
    {Action::StrafeLeft, A, -1, -1},        {Action::StrafeRight, D, -1, -1},
    {Action::Jump, Space, -1, -1},          {Action::Crouch, LeftControl, -1, -1},
    {Action::RunToggle, X, -1, -1},         {Action::Fire, -1, -1, 0},
    {Action::Aim, -1, -1, 1},               {Action::Reload, R, -1, -1},
    {Action::CycleFireMode, V, -1, -1},     {Action::EquipmentMenu, E, -1, -1},
    {Action::AnimalCall, C, -1, -1},        {Action::ChangeCall, LeftAlt, -1, -1},
    {Action::MapToggle, M, -1, -1},         {Action::ScopeToggle, Z, -1, 2},
    {Action::BinocularsToggle, B, -1, -1},  {Action::Sprint, LeftShift, -1, -1},
    {Action::Interact, F, -1, -1},          {Action::PushToTalk, Q, -1, -1},
    {Action::HoldBreath, G, -1, 3},
};

constexpr KeyRow kClassicKeys[] = {
    {Action::MoveForward, A, -1, -1},       {Action::MoveBackward, Z, -1, -1},
    {Action::TurnLeft, Left, -1, -1},       {Action::TurnRight, Right, -1, -1},
    {Action::TurnUp, Up, -1, -1},           {Action::TurnDown, Down, -1, -1},
    {Action::Jump, Space, -1, -1},          {Action::Crouch, X, -1, -1},
    {Action::RunToggle, LeftShift, -1, -1}, {Action::Fire, -1, -1, 0},
    {Action::Aim, -1, -1, 1},               {Action::Reload, R, -1, -1},
    {Action::CycleFireMode, V, -1, -1},     {Action::EquipmentMenu, E, -1, -1},
    {Action::AnimalCall, C, -1, -1},        {Action::ChangeCall, LeftAlt, -1, -1},
    {Action::MapToggle, M, -1, -1},         {Action::ScopeToggle, -1, -1, 2},
    {Action::BinocularsToggle, B, -1, -1},  {Action::Interact, F, -1, -1},
    {Action::PushToTalk, Q, -1, -1},        {Action::HoldBreath, G, -1, 3},
};

// The pad default of one action: a button, or an axis with its direction.
struct PadRow {
    Action action;
    int button;
    int axis;
    int direction;
};

constexpr PadRow kPadDefaults[] = {
    {Action::MoveForward, -1, 1, -1},   {Action::MoveBackward, -1, 1, 1},
    {Action::StrafeLeft, -1, 0, -1},    {Action::StrafeRight, -1, 0, 1},
    {Action::Jump, 0, -1, 0},           {Action::Crouch, 1, -1, 0},
    {Action::Fire, -1, 5, 1},           {Action::Aim, -1, 4, 1},
    {Action::Reload, 2, -1, 0},         {Action::CycleFireMode, 3, -1, 0},
    {Action::EquipmentMenu, 13, -1, 0}, {Action::AnimalCall, 5, -1, 0},
    {Action::ChangeCall, 4, -1, 0},     {Action::MapToggle, 11, -1, 0},
    {Action::ScopeToggle, 10, -1, 0},   {Action::BinocularsToggle, 14, -1, 0},
    {Action::Sprint, 9, -1, 0},         {Action::Interact, 2, -1, 0},
    {Action::HoldBreath, 9, -1, 0},     {Action::NextWeapon, 12, -1, 0},
    {Action::Scoreboard, 6, -1, 0},
};

template <std::size_t N>
void insertKeys(KRInputConfig::BindingMap& bindings, const KeyRow (&rows)[N])
{
    for (int i = 0; i < KRInputConfig::kActionCount; ++i)
        bindings[static_cast<Action>(i)] = KRKeyBinding{};
    for (const KeyRow& row : rows) {
        KRKeyBinding& binding = bindings[row.action];
        binding.primary = row.primary;
        binding.secondary = row.secondary;
        binding.mouse = row.mouse;
    }
}

} // namespace

std::string KRInputConfig::getActionConfigKey(KRInputAction action)
{
    return validAction(action) ? kActions[static_cast<int>(action)].configKey : "";
}

std::string KRInputConfig::getActionName(KRInputAction action)
{
    return validAction(action) ? kActions[static_cast<int>(action)].displayName : "Unknown";
}

void KRInputConfig::applyPreset(const char* name, bool classic)
{
    preset = name;
    bindings.clear();
    if (classic)
        insertKeys(bindings, kClassicKeys);
    else
        insertKeys(bindings, kModernKeys);
    applyCommonKeys(bindings);
    applyGamepadDefaults(bindings);
    mouseSensitivity = 1.0f;
    invertMouseY = false;
    gamepadSensitivity = 1.0f;
}

void KRInputConfig::applyModernPreset() { applyPreset("Modern", false); }
void KRInputConfig::applyClassicPreset() { applyPreset("Classic", true); }

void KRInputConfig::applyCommonKeys(BindingMap& bindings)
{
    bindings[Action::NextWeapon] = KRKeyBinding{};
    bindings[Action::PrevWeapon] = KRKeyBinding{};
    bindings[Action::Chat] = KRKeyBinding{.primary = T};
    bindings[Action::Scoreboard] = KRKeyBinding{.primary = Tab};
}

void KRInputConfig::applyGamepadDefaults(BindingMap& bindings)
{
    for (const PadRow& row : kPadDefaults) {
        KRKeyBinding& binding = bindings[row.action];
        if (row.button >= 0) {
            binding.gamepad = row.button;
        } else {
            binding.gamepadAxis = row.axis;
            binding.gamepadAxisDirection = row.direction;
        }
    }
}

const std::vector<KRInputConfig::FixedInput>& KRInputConfig::fixedInputs()
{
    static const std::vector<FixedInput> inputs = {
        {256, 256, 7, 0, "Pause menu; closes whatever is open first"},
        {49, 57, -1, 0, "Weapon slot; with a list open (equipment, calls, emotes), that entry"},
        {96, 96, -1, 0, "Lua console"},
        {268, 268, -1, 2, "Map: centre on the hunter"},
        {269, 269, -1, 2, "Map: reset the view"},
        {78, 78, -1, 2, "Map: north up"},
        {301, 301, -1, 0, "Screenshot without the HUD"},
        {290, 290, -1, 3, "Debug panels"},
        {292, 292, -1, 3, "Fly camera; with the map open, drop the map's link"},
        {293, 293, -1, 3, "Wireframe"},
        {294, 294, -1, 3, "Bounding boxes"},
        {299, 299, -1, 3, "Physics shapes"},
        {300, 300, -1, 3, "Print the location to the log"},
        {291, 291, -1, 4, "Swim height tuner, driving a creature"},
        {295, 295, -1, 4, "Cycle the weather, offline or host"},
        {296, 296, -1, 4, "Weapon transform editor"},
        {297, 297, -1, 4, "Creature vision simulation, offline"},
        {298, 298, -1, 4, "Wind check"},
    };
    return inputs;
}

const std::vector<KRInputConfig::ActionGroup>& KRInputConfig::actionGroups()
{
    static const std::vector<ActionGroup> groups = {
        {"Movement",
         {Action::MoveForward, Action::MoveBackward, Action::StrafeLeft, Action::StrafeRight, Action::TurnLeft,
          Action::TurnRight, Action::TurnUp, Action::TurnDown, Action::Jump, Action::Crouch, Action::Sprint,
          Action::RunToggle}},
        {"Weapon",
         {Action::Fire, Action::Aim, Action::Reload, Action::CycleFireMode, Action::ScopeToggle, Action::HoldBreath,
          Action::NextWeapon, Action::PrevWeapon}},
        {"Equipment",
         {Action::EquipmentMenu, Action::Interact, Action::MapToggle, Action::BinocularsToggle, Action::AnimalCall,
          Action::ChangeCall}},
        {"Multiplayer", {Action::Chat, Action::Scoreboard, Action::PushToTalk}},
    };
    return groups;
}

bool KRInputConfig::sharedByDesign(KRInputAction a, KRInputAction b)
{
    const auto pair = [&](Action x, Action y) { return (a == x && b == y) || (a == y && b == x); };
    return pair(Action::Reload, Action::Interact) || pair(Action::Sprint, Action::HoldBreath);
}

bool KRInputConfig::padUnboundByDesign(KRInputAction action)
{
    switch (action) {
    case Action::TurnLeft:
    case Action::TurnRight:
    case Action::TurnUp:
    case Action::TurnDown:
    case Action::RunToggle:
    case Action::PushToTalk:
    case Action::PrevWeapon:
    case Action::Chat:
        return true;
    default:
        return false;
    }
}
