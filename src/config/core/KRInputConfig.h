// The configuration's input record: the preset, the binding of each of the 29 input actions,
// the look sensitivities and the pad's dead zone; with the action table, the two presets, the
// fixed inputs, conflict finding, the repair of loaded bindings and the names of keys.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/KRKeyBinding.h"

enum class KRInputAction : std::int32_t {
    MoveForward = 0, MoveBackward, StrafeLeft, StrafeRight, TurnLeft, TurnRight, TurnUp, TurnDown,
    Jump, Crouch, RunToggle, Fire, Aim, Reload, CycleFireMode, EquipmentMenu, AnimalCall, ChangeCall,
    MapToggle, ScopeToggle, BinocularsToggle, Sprint, Interact, PushToTalk, HoldBreath, NextWeapon,
    PrevWeapon, Chat, Scoreboard,
    Count  // one past the last; stands for a fixed input in a conflict
};

struct KRInputConfig {
    static constexpr int kActionCount = static_cast<int>(KRInputAction::Count);
    using BindingMap = std::map<KRInputAction, KRKeyBinding>;
    using ActionSet = std::set<KRInputAction>;

    // An input that cannot be rebound.
    struct FixedInput {
        int firstKey;        // -1 when the row has no key
        int lastKey;         // the row covers every code from firstKey to lastKey
        int gamepadButton;   // -1 when none
        int context;         // 0 always, 2 map open, 3 debug keys, 4 creator tools
        const char* label;
    };

    // Two bindings sharing one input, or a binding sharing a fixed input.
    struct Conflict {
        enum Kind : std::int32_t { Key = 0, MouseButton = 1, PadButton = 2, PadAxis = 3 };
        std::int32_t firstAction;
        std::int32_t secondAction;    // kActionCount for a fixed input
        std::int32_t fixedInputIndex; // -1 when the second is an action
        std::int32_t kind;
        std::int32_t value;           // the shared key code, button or axis
        std::int32_t axisDirection;   // for an axis; 0 otherwise

        bool operator==(const Conflict&) const = default;
    };

    struct ActionGroup {
        const char* title;
        std::vector<KRInputAction> actions;
    };

    std::string preset = "Modern";
    BindingMap bindings;
    float mouseSensitivity = 1.0f;
    bool invertMouseY = false;
    float gamepadSensitivity = 1.0f;
    float gamepadDeadzone = 0.18f;

    // The key inside the "bindings" object; empty past the last action.
    static std::string getActionConfigKey(KRInputAction action);
    // What menus and notices show; "Unknown" past the last action.
    static std::string getActionName(KRInputAction action);

    bool operator==(const KRInputConfig&) const = default;

    void applyModernPreset();
    void applyClassicPreset();
    // Next and previous weapon unbound, chat on T and the scoreboard on TAB.
    static void applyCommonKeys(BindingMap& bindings);
    // Sets only the pad button or the pad axis of each action that has a pad default.
    static void applyGamepadDefaults(BindingMap& bindings);

    static const std::vector<FixedInput>& fixedInputs();
    static const std::vector<ActionGroup>& actionGroups();
    // The pairs that may share an input: reload with interact, sprint with hold breath.
    static bool sharedByDesign(KRInputAction a, KRInputAction b);
    static bool padUnboundByDesign(KRInputAction action);

    static std::vector<Conflict> findConflicts(const BindingMap& bindings);
    // Repairs bindings read from a file over a preset; returns the notices, in order.
    static std::vector<std::string> repairLoaded(BindingMap& bindings, const BindingMap& presetBindings,
                                                 const ActionSet& keyboardSpecified, ActionSet& padSpecified);
    // Clears the conflicting input of the conflict's kind from one binding.
    static void removeInput(KRKeyBinding& binding, const Conflict& conflict);

    // Key names of the configuration file.
    static const char* getKeyName(int code);
    static const std::vector<std::pair<std::string, int>>& namedKeys();
    static int getKeyFromName(const std::string& name);
    static const char* getMouseButtonName(int button);
    static int getMouseButtonFromName(const std::string& name);
    static nlohmann::json bindingToJson(const KRKeyBinding& binding);
    static KRKeyBinding bindingFromJson(const nlohmann::json& value, KRKeyBinding fallback);

private:
    void applyPreset(const char* name, bool classic);
};
