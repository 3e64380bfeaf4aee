#include "mods/core/KRHoldBreathConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

void readNumber(const json& block, const char* key, float& field, float low, float high)
{
    auto it = block.find(key);
    if (it != block.end() && it->is_number()) field = std::clamp(it->get<float>(), low, high);
}

void readString(const json& block, const char* key, std::string& field)
{
    auto it = block.find(key);
    if (it != block.end() && it->is_string()) field = it->get<std::string>();
}

} // namespace

void KRHoldBreathConfig::parse(const json& weapon, KRHoldBreathConfig& config)
{
    if (!weapon.is_object()) return;
    auto it = weapon.find("holdBreath");
    if (it == weapon.end()) {
        config.enabled = true;
        config.seconds = 4.0f;
        config.steady = 0.75f;
        config.focus = 0.9f;
        config.focusToCrouch = true;
        config.winded = 3.0f;
        config.inhaleSound.clear();
        config.exhaleSound.clear();
        return;
    }
    if (it->is_boolean()) {
        config.enabled = it->get<bool>();
        return;
    }
    if (!it->is_object()) return;
    const json& block = *it;
    constexpr float kNoLimit = 3.4e38f;
    config.enabled = true;
    if (auto focusTo = block.find("focusTo"); focusTo != block.end() && focusTo->is_string())
        config.focusToCrouch = focusTo->get<std::string>() == "crouch";
    if (auto enabled = block.find("enabled"); enabled != block.end() && enabled->is_boolean())
        config.enabled = enabled->get<bool>();
    readNumber(block, "seconds", config.seconds, 0.0f, kNoLimit);
    readNumber(block, "steady", config.steady, 0.0f, 1.0f);
    readNumber(block, "focus", config.focus, 0.0f, 1.0f);
    readNumber(block, "winded", config.winded, 0.0f, kNoLimit);
    readString(block, "inhaleSound", config.inhaleSound);
    readString(block, "exhaleSound", config.exhaleSound);
}

namespace {

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

} // namespace

void KRHoldBreathConfig::defaultToModFolder(const std::string& modFolder)
{
    if (inhaleSound.empty()) inhaleSound = findIgnoringCase(modFolder, "SOUNDFX/BREATH1.WAV");
    if (exhaleSound.empty()) exhaleSound = findIgnoringCase(modFolder, "SOUNDFX/BREATH2.WAV");
}

std::string KRHoldBreathConfig::findIgnoringCase(const std::string& root, const std::string& relativePath)
{
    namespace fs = std::filesystem;
    fs::path current = root;
    for (const fs::path& component : fs::path(relativePath)) {
        const std::string wanted = lowerAscii(component.string());
        std::error_code error;
        bool found = false;
        for (fs::directory_iterator entry(current, error), end; !error && entry != end; entry.increment(error)) {
            if (lowerAscii(entry->path().filename().string()) == wanted) {
                current = entry->path();
                found = true;
                break;
            }
        }
        if (!found) return {};
    }
    std::error_code error;
    return fs::is_regular_file(current, error) ? current.string() : std::string();
}
