// Conflict finding between bindings and with fixed inputs, and the repair of loaded bindings.
#include <vector>

#include "config/core/KRInputConfig.h"

namespace {

using Action = KRInputAction;
using Conflict = KRInputConfig::Conflict;

// primary when bound, then secondary when bound and different from primary.
std::vector<int> keyList(const KRKeyBinding& binding)
{
    std::vector<int> keys;
    if (binding.primary >= 0)
        keys.push_back(binding.primary);
    if (binding.secondary >= 0 && binding.secondary != binding.primary)
        keys.push_back(binding.secondary);
    return keys;
}

bool contains(const std::vector<int>& list, int value)
{
    for (int entry : list)
        if (entry == value)
            return true;
    return false;
}

void appendActionConflicts(std::vector<Conflict>& out, Action a, const KRKeyBinding& first, Action b,
                           const KRKeyBinding& second)
{
    const int ia = static_cast<int>(a);
    const int ib = static_cast<int>(b);
    const std::vector<int> secondKeys = keyList(second);
    for (int key : keyList(first))
        if (contains(secondKeys, key))
            out.push_back({ia, ib, -1, Conflict::Key, key, 0});
    if (first.mouse >= 0 && first.mouse == second.mouse)
        out.push_back({ia, ib, -1, Conflict::MouseButton, first.mouse, 0});
    if (first.gamepad >= 0 && first.gamepad == second.gamepad)
        out.push_back({ia, ib, -1, Conflict::PadButton, first.gamepad, 0});
    if (first.gamepadAxis >= 0 && first.gamepadAxis == second.gamepadAxis &&
        first.gamepadAxisDirection == second.gamepadAxisDirection)
        out.push_back({ia, ib, -1, Conflict::PadAxis, first.gamepadAxis, first.gamepadAxisDirection});
}

void appendFixedConflicts(std::vector<Conflict>& out, Action a, const KRKeyBinding& binding)
{
    const auto& fixed = KRInputConfig::fixedInputs();
    const int ia = static_cast<int>(a);
    for (int i = 0; i < static_cast<int>(fixed.size()); ++i) {
        const KRInputConfig::FixedInput& row = fixed[i];
        for (int key : keyList(binding))
            if (row.firstKey >= 0 && key >= row.firstKey && key <= row.lastKey)
                out.push_back({ia, KRInputConfig::kActionCount, i, Conflict::Key, key, 0});
        if (row.gamepadButton >= 0 && row.gamepadButton == binding.gamepad)
            out.push_back({ia, KRInputConfig::kActionCount, i, Conflict::PadButton, binding.gamepad, 0});
    }
}

// An old pad layout put run on the left stick click and sprint on the right one.
void repairOldPadLayout(KRInputConfig::BindingMap& bindings, const KRInputConfig::BindingMap& presetBindings,
                        KRInputConfig::ActionSet& padSpecified, std::vector<std::string>& notices)
{
    KRKeyBinding& run = bindings[Action::RunToggle];
    KRKeyBinding& sprint = bindings[Action::Sprint];
    if (run.gamepad != 9 || sprint.gamepad != 10)
        return;
    const auto presetButton = [&](Action action) {
        const auto found = presetBindings.find(action);
        return found == presetBindings.end() ? -1 : found->second.gamepad;
    };
    run.gamepad = presetButton(Action::RunToggle);
    sprint.gamepad = presetButton(Action::Sprint);
    padSpecified.erase(Action::RunToggle);
    padSpecified.erase(Action::Sprint);
    // Built in place: g++ 12 at -O3 misreads pushing a string made from a long literal as overflowing.
    notices.emplace_back("The pad's sprint moves to the left stick click, the scope to the right");
}

void repairScopeOnBackwardKey(KRInputConfig::BindingMap& bindings, std::vector<std::string>& notices)
{
    KRKeyBinding& scope = bindings[Action::ScopeToggle];
    const KRKeyBinding& backward = bindings[Action::MoveBackward];
    if (scope.primary < 0 || (scope.primary != backward.primary && scope.primary != backward.secondary))
        return;
    scope.primary = -1;
    // Built in place: g++ 12 at -O3 misreads pushing a string made from a long literal as overflowing.
    notices.emplace_back("Toggle Scope shared its key with Move Backward; the scope keeps its mouse button");
}

// Where the file bound one of two clashing actions, the other one loses its default input.
void repairClashesWithDefaults(KRInputConfig::BindingMap& bindings, const KRInputConfig::ActionSet& keyboardSpecified,
                               const KRInputConfig::ActionSet& padSpecified, std::vector<std::string>& notices)
{
    for (const Conflict& conflict : KRInputConfig::findConflicts(bindings)) {
        if (conflict.secondAction == KRInputConfig::kActionCount)
            continue;
        const bool padKind = conflict.kind == Conflict::PadButton || conflict.kind == Conflict::PadAxis;
        const KRInputConfig::ActionSet& specified = padKind ? padSpecified : keyboardSpecified;
        const auto first = static_cast<Action>(conflict.firstAction);
        const auto second = static_cast<Action>(conflict.secondAction);
        const bool firstSpecified = specified.count(first) != 0;
        if (firstSpecified == (specified.count(second) != 0))
            continue;
        const Action keeper = firstSpecified ? first : second;
        const Action loser = firstSpecified ? second : first;
        KRInputConfig::removeInput(bindings[loser], conflict);
        notices.push_back(KRInputConfig::getActionName(loser) + "'s default input is already " +
                          KRInputConfig::getActionName(keeper) + "'s; left unbound there");
    }
}

} // namespace

std::vector<KRInputConfig::Conflict> KRInputConfig::findConflicts(const BindingMap& bindings)
{
    std::vector<Conflict> conflicts;
    for (auto first = bindings.begin(); first != bindings.end(); ++first) {
        for (auto second = std::next(first); second != bindings.end(); ++second)
            if (!sharedByDesign(first->first, second->first))
                appendActionConflicts(conflicts, first->first, first->second, second->first, second->second);
        appendFixedConflicts(conflicts, first->first, first->second);
    }
    return conflicts;
}

void KRInputConfig::removeInput(KRKeyBinding& binding, const Conflict& conflict)
{
    switch (conflict.kind) {
    case Conflict::Key:
        if (binding.primary == conflict.value)
            binding.primary = -1;
        if (binding.secondary == conflict.value)
            binding.secondary = -1;
        break;
    case Conflict::MouseButton:
        if (binding.mouse == conflict.value)
            binding.mouse = -1;
        break;
    case Conflict::PadButton:
        if (binding.gamepad == conflict.value)
            binding.gamepad = -1;
        break;
    case Conflict::PadAxis:
        if (binding.gamepadAxis == conflict.value && binding.gamepadAxisDirection == conflict.axisDirection)
            binding.gamepadAxis = -1;
        break;
    default:
        break;
    }
}

std::vector<std::string> KRInputConfig::repairLoaded(BindingMap& bindings, const BindingMap& presetBindings,
                                                     const ActionSet& keyboardSpecified, ActionSet& padSpecified)
{
    std::vector<std::string> notices;
    repairOldPadLayout(bindings, presetBindings, padSpecified, notices);
    repairScopeOnBackwardKey(bindings, notices);
    repairClashesWithDefaults(bindings, keyboardSpecified, padSpecified, notices);
    return notices;
}
