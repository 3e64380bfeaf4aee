#include "config/KRInputSection.h"

#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"
#include "config/core/KRInputConfig.h"

namespace {

using json = nlohmann::json;

// Older files keyed bindings by display name; the aim action had two earlier names as well.
std::vector<std::string> fallbackNames(KRInputAction action)
{
    std::vector<std::string> names = {KRInputConfig::getActionName(action)};
    if (action == KRInputAction::Aim) {
        names.emplace_back("Ironsight Aim");
        names.emplace_back("Draw/Holster");
    }
    return names;
}

struct BindingsRead {
    int applied = 0;
    int fromLabels = 0;
    KRInputConfig::ActionSet keyboardSpecified;
    KRInputConfig::ActionSet padSpecified;
};

const json* findMember(const json& bindings, KRInputAction action, bool& byLabel)
{
    byLabel = false;
    if (!bindings.is_object())
        return nullptr;
    auto found = bindings.find(KRInputConfig::getActionConfigKey(action));
    if (found != bindings.end())
        return &*found;
    for (const std::string& name : fallbackNames(action)) {
        if (name.empty())
            continue;
        found = bindings.find(name);
        if (found != bindings.end()) {
            byLabel = true;
            return &*found;
        }
    }
    return nullptr;
}

BindingsRead readBindings(const json& bindings, KRInputConfig& input)
{
    BindingsRead read;
    for (int i = 0; i < KRInputConfig::kActionCount; ++i) {
        const auto action = static_cast<KRInputAction>(i);
        bool byLabel = false;
        const json* member = findMember(bindings, action, byLabel);
        if (member == nullptr)
            continue;
        ++read.applied;
        if (byLabel)
            ++read.fromLabels;
        if (member->is_object()) {
            if (member->contains("primary") || member->contains("secondary") || member->contains("mouse"))
                read.keyboardSpecified.insert(action);
            if (member->contains("gamepad") || member->contains("gamepadAxis"))
                read.padSpecified.insert(action);
        }
        KRKeyBinding& binding = input.bindings[action];
        binding = KRInputConfig::bindingFromJson(*member, binding);
    }
    return read;
}

bool differsFrom(const KRInputConfig::BindingMap& bindings, const KRInputConfig::BindingMap& preset)
{
    return std::any_of(bindings.begin(), bindings.end(), [&](const auto& entry) {
        const auto found = preset.find(entry.first);
        return found == preset.end() || !(found->second == entry.second);
    });
}

void applyBindings(const json& bindings, KRInputConfig& input)
{
    const KRInputConfig::BindingMap presetBindings = input.bindings;
    BindingsRead read = readBindings(bindings, input);
    KRInputConfig::ActionSet padSpecified = read.padSpecified;
    for (const std::string& notice :
         KRInputConfig::repairLoaded(input.bindings, presetBindings, read.keyboardSpecified, padSpecified))
        std::cout << "[Config] " << notice << std::endl;

    if (differsFrom(input.bindings, presetBindings) && input.preset != "Custom") {
        std::cout << "[Config] Bindings differ from the '" << input.preset << "' preset; treating them as Custom"
                  << std::endl;
        input.preset = "Custom";
    }
    const int size = static_cast<int>(bindings.size());
    std::cout << "[Config] Applied " << read.applied << " of " << size << " custom key binding(s)";
    if (read.fromLabels > 0)
        std::cout << " (" << read.fromLabels << " read from the older label format; they will be rewritten on save)";
    std::cout << std::endl;
    if (read.applied < size)
        std::cout << "[Config] " << (size - read.applied)
                  << " binding(s) in the config matched no known action and were ignored" << std::endl;
}

} // namespace

void KRInputSection::read(const json& document, KRInputConfig& input)
{
    input.applyModernPreset();
    if (!document.is_object())
        return;
    const auto section = document.find("input");
    if (section == document.end() || !section->is_object())
        return;
    const KRConfigSection fields(*section, "input");

    if (fields.has("preset")) {
        const std::string preset = fields.value("preset", std::string());
        if (preset == "Classic")
            input.applyClassicPreset();
        else
            input.applyModernPreset();
        input.preset = preset;
    }
    fields.read("mouseSensitivity", input.mouseSensitivity);
    fields.read("invertMouseY", input.invertMouseY);
    fields.read("gamepadSensitivity", input.gamepadSensitivity);
    fields.readIfNumber("gamepadDeadzone", input.gamepadDeadzone, 0.05f, 0.5f);
    const auto bindings = section->find("bindings");
    if (bindings != section->end())
        applyBindings(*bindings, input);
}

json KRInputSection::write(const KRInputConfig& input)
{
    json section = {{"preset", input.preset},
                    {"mouseSensitivity", input.mouseSensitivity},
                    {"invertMouseY", input.invertMouseY},
                    {"gamepadSensitivity", input.gamepadSensitivity},
                    {"gamepadDeadzone", input.gamepadDeadzone}};
    json bindings = json::object();
    for (int i = 0; i < KRInputConfig::kActionCount; ++i) {
        const auto found = input.bindings.find(static_cast<KRInputAction>(i));
        if (found != input.bindings.end())
            bindings[KRInputConfig::getActionConfigKey(found->first)] = KRInputConfig::bindingToJson(found->second);
    }
    if (!bindings.empty())
        section["bindings"] = std::move(bindings);
    return section;
}
