// The names of keys and mouse buttons in the configuration file, and the JSON form of a binding.
#include <nlohmann/json.hpp>

#include "config/core/KRInputConfig.h"
#include "platform/KRGamepad.h"

namespace {

struct MouseName {
    const char* configName;
    const char* displayName;
};

constexpr MouseName kMouseNames[] = {
    {"LEFT", "Mouse Left"}, {"RIGHT", "Mouse Right"}, {"MIDDLE", "Mouse Middle"}, {"MOUSE4", "Mouse 4"},
    {"MOUSE5", "Mouse 5"},
};
constexpr int kMouseNameCount = 5;

// Every named key in code order, ESC among the other editing keys.
std::vector<std::pair<std::string, int>> buildKeyTable()
{
    std::vector<std::pair<std::string, int>> table = {{"SPACE", 32}, {"'", 39}, {",", 44}, {"-", 45}, {".", 46}, {"/", 47}};
    for (int digit = 0; digit <= 9; ++digit)
        table.emplace_back(std::string(1, static_cast<char>('0' + digit)), 48 + digit);
    table.insert(table.end(), {{";", 59}, {"=", 61}});
    for (int letter = 0; letter < 26; ++letter)
        table.emplace_back(std::string(1, static_cast<char>('A' + letter)), 65 + letter);
    table.insert(table.end(), {{"[", 91}, {"\\", 92}, {"]", 93}, {"`", 96},
                               {"ESC", 256}, {"ENTER", 257}, {"TAB", 258}, {"BACKSPACE", 259}, {"INSERT", 260},
                               {"DELETE", 261}, {"RIGHT", 262}, {"LEFT", 263}, {"DOWN", 264}, {"UP", 265},
                               {"PAGE UP", 266}, {"PAGE DOWN", 267}, {"HOME", 268}, {"END", 269},
                               {"CAPS LOCK", 280}, {"SCROLL LOCK", 281}, {"NUM LOCK", 282}, {"PRINT SCREEN", 283},
                               {"PAUSE", 284}});
    // append rather than "F" + …: g++ 12 at -O3 misreads the prefix insert as overflowing.
    for (int f = 1; f <= 12; ++f)
        table.emplace_back(std::string("F").append(std::to_string(f)), 289 + f);
    table.insert(table.end(), {{"L SHIFT", 340}, {"L CTRL", 341}, {"L ALT", 342}, {"L SUPER", 343},
                               {"R SHIFT", 344}, {"R CTRL", 345}, {"R ALT", 346}, {"R SUPER", 347}, {"MENU", 348}});
    return table;
}

const std::vector<std::pair<std::string, int>>& keyTable()
{
    static const std::vector<std::pair<std::string, int>> table = buildKeyTable();
    return table;
}

// The lookup list: ESC moves after MENU, then the aliases written by older versions.
std::vector<std::pair<std::string, int>> buildNamedKeys()
{
    std::vector<std::pair<std::string, int>> named;
    for (const auto& entry : keyTable())
        if (entry.second != 256)
            named.push_back(entry);
    named.insert(named.end(), {{"ESC", 256}, {"LEFT_SHIFT", 340}, {"RIGHT_SHIFT", 344}, {"LEFT_CONTROL", 341},
                               {"RIGHT_CONTROL", 345}, {"LEFT_ALT", 342}, {"RIGHT_ALT", 346}});
    return named;
}

void readString(const nlohmann::json& object, const char* key, const auto& apply)
{
    const auto found = object.find(key);
    if (found != object.end() && found->is_string())
        apply(found->template get<std::string>());
}

} // namespace

const char* KRInputConfig::getKeyName(int code)
{
    if (code < 0)
        return "None";
    for (const auto& [name, value] : keyTable())
        if (value == code)
            return name.c_str();
    return "Unknown";
}

const std::vector<std::pair<std::string, int>>& KRInputConfig::namedKeys()
{
    static const std::vector<std::pair<std::string, int>> named = buildNamedKeys();
    return named;
}

int KRInputConfig::getKeyFromName(const std::string& name)
{
    if (name.empty() || name == "None")
        return -1;
    for (const auto& [candidate, code] : namedKeys())
        if (candidate == name)
            return code;
    return -1;
}

const char* KRInputConfig::getMouseButtonName(int button)
{
    return button >= 0 && button < kMouseNameCount ? kMouseNames[button].displayName : "None";
}

int KRInputConfig::getMouseButtonFromName(const std::string& name)
{
    for (int button = 0; button < kMouseNameCount; ++button)
        if (name == kMouseNames[button].configName || name == kMouseNames[button].displayName)
            return button;
    return -1;
}

nlohmann::json KRInputConfig::bindingToJson(const KRKeyBinding& binding)
{
    nlohmann::json out = nlohmann::json::object();
    out["primary"] = getKeyName(binding.primary);
    out["secondary"] = getKeyName(binding.secondary);
    out["mouse"] = binding.mouse >= 0 && binding.mouse < kMouseNameCount ? kMouseNames[binding.mouse].configName : "None";
    // The pad inputs are written even when unbound ("None"): reading a binding keeps the preset's
    // pad input for a missing key, so leaving them out would bring a cleared pad input back.
    const bool button = binding.gamepad >= 0 && binding.gamepad < KRGamepad::kButtonCount;
    out["gamepad"] = button ? KRGamepad::ButtonName(binding.gamepad) : "None";
    const bool axis = binding.gamepadAxis >= 0 && binding.gamepadAxis < KRGamepad::kAxisCount;
    out["gamepadAxis"] = axis ? KRGamepad::AxisName(binding.gamepadAxis, binding.gamepadAxisDirection) : "None";
    return out;
}

KRKeyBinding KRInputConfig::bindingFromJson(const nlohmann::json& value, KRKeyBinding fallback)
{
    if (!value.is_object())
        return fallback;
    readString(value, "primary", [&](const std::string& name) { fallback.primary = getKeyFromName(name); });
    readString(value, "secondary", [&](const std::string& name) { fallback.secondary = getKeyFromName(name); });
    readString(value, "mouse", [&](const std::string& name) { fallback.mouse = getMouseButtonFromName(name); });
    readString(value, "gamepad", [&](const std::string& name) { fallback.gamepad = KRGamepad::ButtonFromName(name); });
    readString(value, "gamepadAxis", [&](const std::string& name) {
        fallback.gamepadAxis = KRGamepad::AxisFromName(name, fallback.gamepadAxisDirection);
    });
    return fallback;
}
