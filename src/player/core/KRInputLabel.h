// The label of an action's binding as hints and the HUD show it: the pad's input while the pad is
// the device in use, else the key, else the mouse button.
#pragma once
#include <string>

#include "config/core/KRInputConfig.h"

namespace KRInputLabel {

// The fallback when there are no settings or the action is bound to nothing that can be named.
std::string boundKeyName(const KRInputConfig* input, KRInputAction action, const std::string& fallback);
// As above, with the device in use given instead of asked of the pad.
std::string boundKeyName(const KRInputConfig* input, KRInputAction action, const std::string& fallback,
                         bool gamepadInUse);

} // namespace KRInputLabel
