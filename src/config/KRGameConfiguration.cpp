#include "config/KRGameConfiguration.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "platform/KRPathUtilities.h"
#include "resources/KRCanonicalContent.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Opens and parses a JSON file; the message of a failure is left in `error`.
std::optional<json> readJsonFile(const std::string& path, bool& opened, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened) return std::nullopt;
    try {
        return json::parse(in);
    } catch (const json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace

KRGameConfiguration::KRGameConfiguration() = default;

bool KRGameConfiguration::load(const std::string& path)
{
    bool opened = false;
    std::string error;
    const std::optional<json> document = readJsonFile(path, opened, error);
    if (!opened) {
        std::cout << "Unable to open config file: " << path << std::endl;
        return false;
    }
    if (!document) {
        std::cout << "Failed to parse config.json: " << error << std::endl;
        return false;
    }
    return loadDocument(*document, path);
}

bool KRGameConfiguration::loadDocument(const json& document, const std::string& path)
{
    const auto base = document.is_object() ? document.find("basePath") : document.end();
    if (!document.is_object() || base == document.end() || !base->is_string()) {
        std::cout << "Config missing required 'basePath' field" << std::endl;
        return false;
    }
    // Read into a copy, so that a wrongly typed value leaves this record as it was.
    KRGameConfiguration next(*this);
    next.basePath = base->get<std::string>();
    next.configPath = path;
    try {
        next.readDocument(document);
    } catch (const KRConfigTypeError& e) {
        std::cout << "Failed to load config.json: " << path << ": " << e.what() << std::endl;
        return false;
    }
    *this = std::move(next);
    return true;
}

void KRGameConfiguration::readDocument(const json& document)
{
    parseLogConfig(document);
    parseVideoConfig(document);
    parseMapConfig(document);
    parseCameraConfig(document);
    parseSunConfig(document);
    parseMultiplayerConfig(document);
    parseAvatarConfig(document.is_object() ? document.value("multiplayer", json()) : json());
    parseWeaponConfig(document);
    parseUIConfig(document);
    parseFootstepConfig(document);
    parseAudioConfig(document);
    parseVoiceConfig(document);
    parseDiscordConfig(document);
    parseFoliageAudioConfig(document);
    parseWaterAudioConfig(document);
    parseImpactSoundConfig(document);
    KRShotFeedbackConfig::parse(document, feedback);
    parseHunterDeathSoundConfig(document);
    parseHunterHurtSoundConfig(document);
    parseHunterSwimmingConfig(document);
    parseHunterMovementConfig(document, false);
    parseHunterFallDamageConfig(document);
    parseEnvironmentalAudioConfig(document);
    parseWeatherConfig(document);
    parseCinematicConfig(document);
    parseDebugConfig(document);
    parseSpawnsConfig(document);
    parseHuntersConfig(document, true);
    parseSpawnGroupsConfig(document);
    parseLicensesConfig(document);
    parseMissionsConfig(document);
    parseAdvancementsConfig(document);
    parseStaticObjectsConfig(document);
    parseEquipmentConfig(document);
    parseSystemConfig(document);
    parsePlayerProfileConfig(document);
    parseTrophiesConfig(document);
    parseInputConfig(document);
    parseModSettingsConfig(document);
    parseDifficultyConfig(document);
    parseEngagementConfig(document);
    parseCreatureSpacingConfig(document);
    server.reset();
    serverProblems.clear();
    if (auto it = document.find("server"); it != document.end())
        server = KRServerDeclaration::parse(*it, serverProblems);
}

bool KRGameConfiguration::reload()
{
    if (configPath.empty()) {
        std::cout << "Cannot reload config: no config path stored (load() was never called)" << std::endl;
        return false;
    }
    std::cout << "[Config] Reloading config from: " << configPath << std::endl;
    return load(configPath);
}

bool KRGameConfiguration::loadGameContentFromBase(const std::string& path)
{
    bool opened = false;
    std::string error;
    const std::optional<json> document = readJsonFile(path, opened, error);
    if (!opened) {
        std::cout << "[Config] Unable to open base config file for game content: " << path << std::endl;
        return false;
    }
    if (!document) {
        std::cout << "[Config] Failed to parse base config for game content: " << error << std::endl;
        return false;
    }
    std::cout << "[Config] Loading game content from base config" << std::endl;
    std::cout << "[Config]   Source: " << path << std::endl;
    KRGameConfiguration next(*this);
    try {
        next.parseSunConfig(*document);
        next.parseWeaponConfig(*document);
        next.parseAvatarConfig(document->is_object() ? document->value("multiplayer", json()) : json());
        next.readPickups(*document);
        next.parseSpawnsConfig(*document);
        next.parseHuntersConfig(*document, false);
        next.parseSpawnGroupsConfig(*document);
        next.parseLicensesConfig(*document);
        next.parseMissionsConfig(*document);
        next.loadHostPresets();
        next.parseAdvancementsConfig(*document);
        next.parseEquipmentConfig(*document);
        next.parseFootstepConfig(*document);
        next.parseFoliageAudioConfig(*document);
        next.parseWaterAudioConfig(*document);
        next.parseImpactSoundConfig(*document);
        next.parseHunterDeathSoundConfig(*document);
        next.parseHunterHurtSoundConfig(*document);
        next.parseHunterSwimmingConfig(*document);
        next.parseHunterMovementConfig(*document, true);
        next.parseHunterFallDamageConfig(*document);
        next.parseCinematicConfig(*document);
    } catch (const KRConfigTypeError& e) {
        std::cout << "[Config] Failed to load game content from " << path << ": " << e.what() << std::endl;
        return false;
    }
    *this = std::move(next);
    std::cout << "[Config] Sun from base: dir(" << sun.direction.x << ", " << sun.direction.y << ", " << sun.direction.z
              << ") day=" << sun.dayStrength << " night=" << sun.nightStrength << std::endl;
    const bool hasEquipment = !equipment.is_null() && !((equipment.is_object() || equipment.is_array()) && equipment.empty());
    std::cout << "[Config] Game content loaded from base: " << spawns.size() << " spawns, " << weaponSlots.size()
              << " weapon slots, " << (hasEquipment ? "has" : "no") << " equipment config" << std::endl;
    return true;
}

void KRGameConfiguration::readPickups(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "pickups", "pickups");
    if (!section) return;
    const KRConfigSection& s = *section;
    constexpr float kNoLimit = 3.4e38f;
    s.read("weaponLifetime", pickups.weaponLifetime, 0.0f, kNoLimit);
    s.read("weaponRadius", pickups.weaponRadius, 8.0f, 128.0f);
    s.read("resupplyRadius", pickups.resupplyRadius, 8.0f, 128.0f);
    std::string sound;
    if (s.readIfString("sound", sound)) pickups.sound = sound.empty() ? std::string() : constructPath(sound);
    if (const json* color = s.get("glowColor"); color && color->is_array() && color->size() >= 3 &&
        (*color)[0].is_number() && (*color)[1].is_number() && (*color)[2].is_number())
        for (int i = 0; i < 3; ++i) pickups.glowColor[i] = krClamp((*color)[i].get<float>(), 0.0f, 4.0f);
    s.read("glowIntensity", pickups.glowIntensity, 0.0f, 10.0f);
    s.read("glowSize", pickups.glowSize, 0.0f, 128.0f);
    s.read("glowRange", pickups.glowRange, 0.0f, 4096.0f);
    s.read("glowPulseHz", pickups.glowPulseHz, 0.0f, 10.0f);
    s.read("glowPulseDepth", pickups.glowPulseDepth, 0.0f, 1.0f);
    s.read("glowPulseRest", pickups.glowPulseRest, 0.0f, 0.9f);
    s.read("lightIntensity", pickups.lightIntensity, 0.0f, 20.0f);
    s.read("lightRange", pickups.lightRange, 0.0f, 512.0f);
}

void KRGameConfiguration::loadHostPresets()
{
    hostPresets.clear();
    const std::string path = (fs::path(basePath) / "host-presets.json").string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    const json document = json::parse(in, nullptr, false);
    if (!document.is_object()) {
        std::cout << "[Config] " << path << " is not a JSON object; no host presets" << std::endl;
        return;
    }
    std::vector<std::string> warnings;
    const auto presets = document.find("presets");
    hostPresets = KRHostSessionPresets::parse(presets == document.end() ? json::array() : *presets, "CANONICAL", "",
                                              &warnings);
    for (const std::string& warning : warnings) std::cout << "[Config] " << warning << std::endl;
    std::cout << "[Config] Loaded " << hostPresets.size() << " host preset(s)" << std::endl;
}

std::string KRGameConfiguration::constructPath(const std::string& path) const
{
    if (startsWith(path, "base://") || startsWith(path, "bundle://") || startsWith(path, "mod://")) {
        const PathResolver resolver(basePath);
        return KRResourceId::parse(path).resolve(resolver, KRResourceId::Origin::Local);
    }
    if (fs::path(path).has_root_directory()) return path;
    for (const char* userFolder : {"mods/", "maps/", "models/", "audio/", "images/"}) {
        if (!startsWith(path, userFolder)) continue;
        const fs::path candidate = KRPathUtilities::getUserDataDirectory() / path;
        std::error_code error;
        if (fs::exists(candidate, error) || fs::exists(candidate.parent_path(), error)) return candidate.string();
        break;
    }
    return KRCanonicalContent::instance().resolveBaseAsset(basePath, path);
}

std::string KRGameConfiguration::relativeToBase(const std::string& path) const
{
    if (path.empty()) return path;
    std::string base = basePath;
    const bool baseEndsInSeparator = !base.empty() && isSeparator(base.back());
    const bool inBase = base.empty() ||
                        (startsWith(path, base.c_str()) &&
                         (baseEndsInSeparator || path.size() == base.size() || isSeparator(path[base.size()])));
    if (!inBase) return path;
    std::string rest = path.substr(base.size());
    if (!rest.empty() && isSeparator(rest.front())) rest.erase(0, 1);
    return rest;
}

KRGameConfiguration::WeatherConfig& KRGameConfiguration::weatherForHunt()
{
    weather = configuredWeather;
    return weather;
}
