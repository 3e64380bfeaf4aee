// What the HUD and client scripts ask of the input settings: the label of an action's binding and
// the key binding a mod setting holds.
#include "config/KRGameConfiguration.h"
#include "player/core/KRInputLabel.h"

std::string KRGameConfiguration::keyNameFor(InputAction action, const std::string& fallback) const
{
    return KRInputLabel::boundKeyName(&input, action, fallback);
}

KRGameConfiguration::KeyBinding KRGameConfiguration::modKeyBinding(const std::string& modId,
                                                                   const std::string& settingKey) const
{
    return InputConfig::bindingFromJson(modSettingValue(modId, settingKey), KeyBinding{});
}
