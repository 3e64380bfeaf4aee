#include "player/core/KRInputLabel.h"

#include "platform/KRGamepad.h"

namespace {

std::string mouseLabel(int button)
{
    switch (button) {
    case 0: return "Left Click";
    case 1: return "Right Click";
    case 2: return "Middle Click";
    default: return "Mouse " + std::to_string(button + 1);
    }
}

} // namespace

std::string KRInputLabel::boundKeyName(const KRInputConfig* input, KRInputAction action, const std::string& fallback)
{
    return boundKeyName(input, action, fallback, KRGamepad::IsActiveDevice());
}

std::string KRInputLabel::boundKeyName(const KRInputConfig* input, KRInputAction action, const std::string& fallback,
                                       bool gamepadInUse)
{
    if (input == nullptr) return fallback;
    const auto found = input->bindings.find(action);
    if (found == input->bindings.end()) return fallback;
    const KRKeyBinding& binding = found->second;
    const bool padButton = binding.gamepad >= 0 && binding.gamepad < KRGamepad::kButtonCount;
    const bool padAxis = binding.gamepadAxis >= 0 && binding.gamepadAxis < KRGamepad::kAxisCount;
    if (gamepadInUse && (padButton || padAxis)) return KRGamepad::BindingLabel(binding);
    if (binding.primary >= 0) return KRInputConfig::getKeyName(binding.primary);
    if (binding.secondary >= 0) return KRInputConfig::getKeyName(binding.secondary);
    if (binding.mouse >= 0) return mouseLabel(binding.mouse);
    return fallback;
}
