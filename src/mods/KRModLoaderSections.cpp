// The walk over the content sections of one mod.json, and the references inside a mod's JSON.
#include "mods/KRModLoader.h"

#include "resources/KRCanonicalContent.h"
#include "resources/KRPathText.h"
#include "resources/KRResourceId.h"
#include "config/KRMissionEntries.h"

#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::vector<std::string> stringElements(const json& object, const char* key) {
    std::vector<std::string> strings;
    auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return strings;
    for (const json& element : *found) {
        if (element.is_string())
            strings.push_back(element.get<std::string>());
    }
    return strings;
}

void logWarnings(const std::string& quotedFolder, const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings)
        std::cout << "[ModLoader] Warning: " << quotedFolder << ": " << warning << '\n';
}

// A reference that leads out of the folder it is joined to is refused (with a warning).
bool confined(const std::string& rest, const std::string& reference, const fs::path& modFolder) {
    if (KRResourceId::staysInside(rest))
        return true;
    std::cout << "[ModLoader] Warning: " << krQuoted(modFolder) << ": refusing \"" << reference
              << "\": it leads out of the mod's folder\n";
    return false;
}

} // namespace

bool KRModLoader::parseMod(const fs::path& modFolder, const json& document) {
    if (!document.is_object())
        return true;
    const ModContext mod = contextFor(modFolder);
    auto member = [&](const char* key) -> const json* {
        auto found = document.find(key);
        return found != document.end() ? &*found : nullptr;
    };
    if (auto* value = member("equipment"))
        readEquipment(mod, *value);
    if (auto* value = member("multiplayer"))
        readMultiplayer(mod, *value);
    if (auto* value = member("spawnGroups"))
        readSpawnGroups(mod, *value);
    if (auto* value = member("spawns"))
        readSpawns(mod, *value);
    if (member("hunters"))
        readHunters(mod, document);
    if (auto* value = member("weapons"))
        readWeapons(mod, *value);
    if (auto* value = member("licenses"))
        readLicenses(mod, *value);
    if (auto* value = member("missions"))
        readMissions(mod, *value);
    if (auto* value = member("hostPresets"))
        readHostPresets(mod, *value);
    if (auto* value = member("settings"))
        readSettings(mod, *value, document);
    if (auto* value = member("clientScripts"))
        readClientScripts(mod, *value);
    if (auto* value = member("selectionOverrides"))
        readSelectionOverrides(mod, *value);
    if (auto* value = member("ui"))
        readSelectionUI(mod, *value);
    if (auto* value = member("hunterSwimming"))
        readRuleSet(mod, *value, content.hunterSwimming, " sets its own hunter swimming rules");
    if (auto* value = member("hunterMovement"))
        readRuleSet(mod, *value, content.hunterMovement, " sets its own hunter movement");
    if (auto* value = member("cinematic"))
        readRuleSet(mod, *value, content.cinematics, " sets its own opening cinematic");
    if (auto* value = member("advancements"))
        readAdvancements(mod, *value);
    if (auto* value = member("startingCredits"))
        readStartingCredits(mod, *value, document);
    if (auto* value = member("materialOverrides"))
        readMaterialOverrides(mod, *value);
    if (auto* value = member("maps"))
        readMaps(mod, *value);
    return true;
}

void KRModLoader::resolveJsonPaths(json& value, const fs::path& modFolder) {
    if (value.is_object() || value.is_array()) {
        for (json& member : value)
            resolveJsonPaths(member, modFolder);
        return;
    }
    if (!value.is_string())
        return;
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() < 2 || !text.starts_with("@/"))
        return;
    const std::string rest = text.substr(2);
    value = confined(rest, text, modFolder) ? (modFolder / rest).string() : std::string();
}

std::string KRModLoader::resolveModPath(const std::string& reference, const fs::path& modFolder) const {
    if (reference.empty())
        return {};
    if (reference.starts_with("@/")) {
        const std::string rest = reference.substr(2);
        return confined(rest, reference, modFolder) ? (modFolder / rest).string() : std::string();
    }
    if (reference.starts_with("mod://")) {
        const std::string rest = reference.substr(6);
        const auto slash = rest.find('/');
        if (slash != std::string::npos && slash != 0 && slash != rest.size() - 1)
            return resolveInMods(rest, reference, modFolder);
    }
    return KRCanonicalContent::instance().resolveBaseAsset(basePath, reference);
}

std::string KRModLoader::resolveInMods(const std::string& rest, const std::string& reference,
                                       const fs::path& modFolder) const {
    const auto slash = rest.find('/');
    const std::string ns = rest.substr(0, slash);
    const std::string path = rest.substr(slash + 1);
    if (ns == "." || !confined(ns, reference, modFolder) || !confined(path, reference, modFolder))
        return {};
    return (getModsDirectory() / ns / path).string();
}

KRModLoader::PathFunction KRModLoader::modAssetResolver(const fs::path& modFolder) const {
    return [this, modFolder](const std::string& reference) { return resolveModPath(reference, modFolder); };
}

void KRModLoader::readEquipment(const ModContext& mod, const json& value) {
    if (!value.is_object())
        return;
    ConfigEquipmentOverride record;
    record.modFolder = mod.name;
    record.json = value;
    resolveJsonPaths(record.json, mod.folder);
    if (auto groups = record.json.find("groups"); groups != record.json.end() && groups->is_array()) {
        record.groups = stringElements(record.json, "groups");
        record.json.erase("groups");
    }
    if (auto setting = record.json.find("requiresSetting"); setting != record.json.end()) {
        if (setting->is_string())
            record.requiresSetting = setting->get<std::string>();
        record.json.erase("requiresSetting");
    }
    content.equipmentOverrides.push_back(std::move(record));
}

void KRModLoader::readMultiplayer(const ModContext& mod, const json& value) {
    if (!value.is_object())
        return;
    json multiplayer = value;
    resolveJsonPaths(multiplayer, mod.folder);
    std::string playerModel;
    if (auto model = multiplayer.find("playerModel"); model != multiplayer.end() && model->is_string()) {
        playerModel = model->get<std::string>();
        content.playerModels[mod.name] = playerModel;
        if (isCanonicalProvider(mod.folder))
            content.canonicalPlayerModel = playerModel;
    }
    auto avatars = multiplayer.find("avatars");
    if (avatars == multiplayer.end() || !avatars->is_array())
        return;
    std::set<std::string> accepted;
    for (const json& element : *avatars) {
        if (!element.is_object())
            continue;
        ContentAvatar avatar;
        avatar.modFolder = mod.name;
        avatar.id = element.value("id", std::string());
        avatar.name = element.value("name", avatar.id);
        auto model = element.find("model");
        avatar.model = model != element.end() && model->is_string() ? model->get<std::string>() : playerModel;
        auto skin = element.find("skin");
        avatar.skin = skin != element.end() && skin->is_string() ? skin->get<std::string>() : std::string();
        const bool bringsItsOwn = !avatar.skin.empty() || avatar.model != playerModel;
        if (!avatar.id.empty() && !avatar.model.empty() && bringsItsOwn && !accepted.count(avatar.id)) {
            accepted.insert(avatar.id);
            content.avatars.push_back(std::move(avatar));
        } else {
            std::cout << "[ModLoader] " << mod.name << ": skipping multiplayer.avatars entry '" << avatar.id
                      << "' (it needs a unique id, and a model or skin of its own)\n";
        }
    }
}

void KRModLoader::readHunters(const ModContext& mod, const json& document) {
    if (!document["hunters"].is_array())
        return;
    const fs::path folder = mod.folder;
    auto hunterResolver = [folder](const std::string& path) -> std::string {
        if (path.empty() || fs::path(path).has_root_directory())
            return path;
        return (folder / path).string();
    };
    auto archetypes = KRHunterConfig::parseArchetypes(document, mod.name, hunterResolver);
    if (!archetypes.empty())
        std::cout << "[ModLoader] " << mod.name << " brings " << archetypes.size() << " hunter archetype(s)\n";
    content.hunterArchetypes.insert(content.hunterArchetypes.end(), archetypes.begin(), archetypes.end());
}

void KRModLoader::readLicenses(const ModContext& mod, const json& value) {
    if (!value.is_array())
        return;
    std::int32_t index = 0;
    for (const json& element : value) {
        try {
            ConfigLicense license = parseModLicense(element, mod.folder, index);
            if (license.id.empty())
                continue;
            content.licenses.push_back(std::move(license));
            ++index;
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: Failed to parse license in " << mod.quotedFolder << ": " << failure.what()
                      << '\n';
        }
    }
}

void KRModLoader::readMissions(const ModContext& mod, const json& value) {
    std::vector<std::string> warnings;
    auto missions = scripting::parseMissions(value, mod.sourceTag, mod.name, modAssetResolver(mod.folder), warnings);
    logWarnings(mod.quotedFolder, warnings);
    content.missions.insert(content.missions.end(), missions.begin(), missions.end());
}

void KRModLoader::readHostPresets(const ModContext& mod, const json& value) {
    std::vector<std::string> warnings;
    auto presets = KRHostSessionPresets::parse(value, mod.sourceTag, mod.name, &warnings);
    logWarnings(mod.quotedFolder, warnings);
    content.hostPresets.insert(content.hostPresets.end(), presets.begin(), presets.end());
}

void KRModLoader::readSettings(const ModContext& mod, const json& value, const json& document) {
    std::vector<std::string> warnings;
    auto settings = scripting::parseModSettings(value, &warnings);
    logWarnings(mod.quotedFolder, warnings);
    if (settings.empty())
        return;
    std::cout << "[ModLoader] " << mod.name << " declares " << settings.size() << " setting(s)\n";
    const std::string displayName = document.contains("name") ? document["name"].get<std::string>() : mod.name;
    content.modSettings.push_back({mod.name, displayName, std::move(settings)});
}

void KRModLoader::readClientScripts(const ModContext& mod, const json& value) {
    std::vector<std::string> warnings;
    auto scripts = scripting::parseClientScripts(value, mod.name, modAssetResolver(mod.folder), &warnings);
    logWarnings(mod.quotedFolder, warnings);
    content.clientScripts.insert(content.clientScripts.end(), scripts.begin(), scripts.end());
}

void KRModLoader::readSelectionOverrides(const ModContext& mod, const json& value) {
    std::vector<std::string> sharedGroups;
    const json* items = nullptr;
    if (value.is_object()) {
        sharedGroups = stringElements(value, "groups");
        if (auto list = value.find("items"); list != value.end() && list->is_array())
            items = &*list;
    } else if (value.is_array()) {
        items = &value;
    }
    if (!items)
        return;
    auto path = [&](const json& item, const char* key) {
        auto found = item.find(key);
        return found != item.end() && found->is_string() ? resolveModPath(found->get<std::string>(), mod.folder)
                                                         : std::string();
    };
    int count = 0;
    for (const json& item : *items) {
        if (!item.is_object() || !item.contains("target") || !item["target"].is_string())
            continue;
        ConfigSelectionOverride record;
        record.modFolder = mod.name;
        record.groups = sharedGroups;
        if (auto groups = item.find("groups"); groups != item.end() && groups->is_array())
            record.groups = stringElements(item, "groups");
        record.target = resolveSpawnRef(item["target"].get<std::string>());
        record.menuImage = path(item, "menuImage");
        record.menuText = path(item, "menuText");
        record.menuImageLocked = path(item, "menuImageLocked");
        record.menuImageTargetZone = path(item, "menuImageTargetZone");
        if (auto order = item.find("menuOrder"); order != item.end() && order->is_number_integer()) {
            record.menuOrder = order->get<std::int32_t>();
            record.hasMenuOrder = true;
        }
        record.file = path(item, "file");
        record.callImage = path(item, "callImage");
        record.armorMap = path(item, "armorMap");
        record.impactSoundMap = path(item, "impactSoundMap");
        content.selectionOverrides.push_back(std::move(record));
        ++count;
    }
    if (count > 0)
        std::cout << "[ModLoader] " << mod.name << " overrides " << count << " item(s) from other mods for its own selection\n";
}

void KRModLoader::readSelectionUI(const ModContext& mod, const json& value) {
    if (!value.is_object())
        return;
    ConfigSelectionUI record;
    record.modFolder = mod.name;
    record.groups = stringElements(value, "groups");
    for (auto [key, field] : {std::pair{"compass", &record.compass}, std::pair{"windIndicator", &record.windIndicator}}) {
        auto found = value.find(key);
        if (found != value.end() && found->is_string())
            *field = resolveModPath(found->get<std::string>(), mod.folder);
    }
    if (record.compass.empty() && record.windIndicator.empty())
        return;
    content.selectionUIs.push_back(std::move(record));
    std::cout << "[ModLoader] " << mod.name << " supplies its own HUD dials\n";
}

void KRModLoader::readRuleSet(const ModContext& mod, const json& value, std::vector<ConfigHunterSwimmingOverride>& list,
                              const char* logText) {
    if (!value.is_object())
        return;
    list.push_back({mod.name, stringElements(value, "groups"), value});
    std::cout << "[ModLoader] " << mod.name << logText << '\n';
}

void KRModLoader::readAdvancements(const ModContext& mod, const json& value) {
    if (!value.is_object())
        return;
    KRAdvancementTrack track = KRAdvancementTrack::parse(value, mod.name);
    if (!track.levels.empty())
        content.advancementTracks.push_back(std::move(track));
}

void KRModLoader::readStartingCredits(const ModContext& mod, const json& value, const json& document) {
    if (!value.is_number_integer())
        return;
    const std::int64_t wide = value.is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(), INT32_MAX))
                                                         : value.get<std::int64_t>();
    const auto credits = std::int32_t(std::clamp<std::int64_t>(wide, INT32_MIN, INT32_MAX));
    if (credits < 0) {
        std::cout << "[ModLoader] " << mod.name << ": startingCredits must not be negative, ignoring\n";
    } else if (document.contains("advancements")) {
        std::cout << "[ModLoader] " << mod.name
                  << ": startingCredits ignored \xe2\x80\x94 the mod declares a rank ladder, which carries its own startingScore\n";
    } else {
        content.startingCredits[mod.name] = credits;
        std::cout << "[ModLoader] " << mod.name << " starts a new profile with " << credits << " credits\n";
    }
}

void KRModLoader::readMaterialOverrides(const ModContext& mod, const json& value) {
    if (!value.is_array())
        return;
    for (const json& element : value) {
        ConfigMaterialOverride record;
        try {
            record = parseModMaterialOverride(element, mod.folder);
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: Failed to parse materialOverrides entry in " << mod.quotedFolder << ": "
                      << failure.what() << '\n';
            continue;
        }
        const auto& s = record.sidecars;
        const bool hasMaps = !(s.hd.empty() && s.normal.empty() && s.material.empty() && s.height.empty() &&
                               s.response.empty() && s.responseConfig.empty());
        if ((!record.target.empty() || !record.model.empty()) && hasMaps)
            content.materialOverrides.push_back(std::move(record));
        else
            std::cout << "[ModLoader] Warning: Skipping materialOverrides entry in " << mod.quotedFolder
                      << ": needs a 'target' or 'model', and 'hdMaterials'\n";
    }
}
