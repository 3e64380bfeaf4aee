// Map keys, the per-map tables that mods fill, the "maps" member and map patches.
#include "mods/KRModLoader.h"

#include "resources/KRPathText.h"
#include "resources/PathResolver.h"

#include <cctype>
#include <cmath>
#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string quotedText(const std::string& text) {
    return "\"" + text + "\"";
}

bool isRegularFile(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Number of entries of "objectModifications": 0 when missing or null, the size of an object or array, else 1.
std::size_t objectModificationCount(const json& modifications) {
    auto found = modifications.find("objectModifications");
    if (found == modifications.end() || found->is_null())
        return 0;
    return found->is_object() || found->is_array() ? found->size() : 1;
}

} // namespace

bool krMapTypeFromSubdir(const std::string& folderName, KRMapType& type) {
    static const std::pair<const char*, int> names[] = {{"v1", 1}, {"v2", 0}, {"mega", 2},
                                                        {"mega2x", 3}, {"256", 4}, {"512", 5}};
    const std::string name = lower(folderName);
    for (const auto& [known, value] : names) {
        if (name == known) {
            type = static_cast<KRMapType>(value);
            return true;
        }
    }
    return false;
}

std::string KRModLoader::mapKeyForFile(const fs::path& mapFile) {
    const std::string stem = upper(mapFile.stem().string());
    const fs::path mods = PathResolver::weaklyCanonical(getModsDirectory()).value_or(getModsDirectory());
    const fs::path file = PathResolver::weaklyCanonical(mapFile).value_or(mapFile);
    for (fs::path folder = file.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        if (folder.parent_path() == mods)
            return folder.filename().string() + ":" + stem;
    }
    return stem;
}

std::string KRModLoader::resolveMapRef(const std::string& reference) {
    std::string modFolder;
    std::string mapPart;
    if (reference.starts_with("mod://")) {
        const std::string rest = reference.substr(6);
        const auto slash = rest.find('/');
        if (slash == std::string::npos)
            return {};
        modFolder = rest.substr(0, slash);
        mapPart = rest.substr(slash + 1);
        if (mapPart.starts_with("maps/"))
            mapPart = mapPart.substr(5);
        mapPart = fs::path(mapPart.substr(mapPart.rfind('/') == std::string::npos ? 0 : mapPart.rfind('/') + 1))
                      .stem()
                      .string();
    } else if (const auto colon = reference.find(':'); colon != std::string::npos) {
        modFolder = reference.substr(0, colon);
        mapPart = reference.substr(colon + 1);
    } else {
        mapPart = reference;
    }
    if (mapPart.empty())
        return {};
    return modFolder.empty() ? upper(mapPart) : modFolder + ":" + upper(mapPart);
}

void KRModLoader::parseMapMetadataInto(const std::string& key, const std::string& name, const json& value,
                                       const fs::path& modPath, const std::string& owner, const std::string& patcher) {
    if (!value.is_object())
        return;
    const std::string suffix = patcher.empty() ? std::string() : ", patched by " + patcher;
    if (patcher.empty())
        content.declaredMapKeys.insert(key);
    const std::string prefix = "[ModLoader] Map \"" + name + "\" (" + owner;
    auto log = [&](const std::string& detail) { std::cout << prefix << detail << suffix << '\n'; };
    auto member = [&](const char* memberName) -> const json* {
        auto found = value.find(memberName);
        return found != value.end() ? &*found : nullptr;
    };
    KRModMapMetadata& meta = content.metadata;
    if (auto* price = member("price"); price && price->is_number()) {
        meta.prices[key] = std::int32_t(std::clamp(std::trunc(price->get<double>()), double(INT32_MIN), double(INT32_MAX)));
        log(") price: " + std::to_string(meta.prices[key]));
    }
    if (auto* order = member("menuOrder"); order && order->is_number_integer())
        meta.menuOrders[key] = order->get<std::int32_t>();
    if (auto* menu = member("menu"); menu && menu->is_boolean()) {
        if (!menu->get<bool>()) {
            meta.hiddenMaps.insert(key);
            log(") is not offered in the hunt menu");
        } else if (!patcher.empty() && meta.hiddenMaps.erase(key)) {
            log(") is offered in the hunt menu again");
        }
    }
    if (auto* rank = member("unlockRank"); rank && rank->is_string()) {
        meta.unlockRanks[key] = rank->get<std::string>();
        log(") unlocks at rank " + meta.unlockRanks[key]);
    }
    if (auto* image = member("lockedImage"); image && image->is_string())
        meta.lockedImages[key] = resolveModPath(image->get<std::string>(), modPath);
    if (auto* locked = member("locked"); locked && (locked->is_string() || locked->is_boolean())) {
        if (locked->is_boolean())
            locked->get<bool>() ? void(meta.lockTexts[key] = "LOCKED") : void(meta.lockTexts.erase(key));
        else if (!locked->get_ref<const std::string&>().empty())
            meta.lockTexts[key] = locked->get<std::string>();
        if (meta.lockTexts.count(key))
            log(") is locked: " + quotedText(meta.lockTexts[key]));
    }
    if (auto* cave = member("cave"); cave && cave->is_object()) {
        content.mapStructures[key] = json{{"cave", *cave}};
        log(") has a cave");
    }
    if (auto* modifications = member("terrainModifications"); modifications && modifications->is_object()) {
        content.mapTerrainModifications[key] = *modifications;
        log(") terrain modifications, " + std::to_string(objectModificationCount(*modifications)) + " object(s)");
    }
    if (auto* textures = member("hdTerrainTextures"); textures && textures->is_string()) {
        const std::string path = resolveModPath(textures->get<std::string>(), modPath);
        std::error_code error;
        if (fs::is_directory(path, error)) {
            content.mapHdTerrainTextures[key] = path;
            log(") HD terrain textures: " + krQuoted(path));
        } else {
            log(") hdTerrainTextures " + quotedText(textures->get<std::string>()) + " is not a folder: " + krQuoted(path));
        }
    }
    if (auto* overrides = member("objectOverrides"); overrides && overrides->is_array())
        readObjectOverrides(key, *overrides, modPath, prefix, suffix);
    if (auto* grass = member("dynamicGrass"); grass && grass->is_string()) {
        const std::string path = resolveModPath(grass->get<std::string>(), modPath);
        if (isRegularFile(path)) {
            content.mapDynamicGrass[key] = path;
            log(") dynamic grass: " + krQuoted(path));
        } else {
            log(") dynamicGrass " + quotedText(grass->get<std::string>()) + " is not a file: " + krQuoted(path));
        }
    }
    readMenuInfo(key, value, modPath, prefix, suffix, !patcher.empty());
    if (auto* hunters = member("hunters"); hunters && hunters->is_object()) {
        HunterPolicySpec policy = KRHunterConfig::parsePolicy(*hunters, owner, [](const std::string& p) { return p; });
        std::string detail = ") hunters: ";
        detail += policy.enabled ? (*policy.enabled ? "enabled" : "disabled") : "inherited";
        if (policy.use)
            detail += ", " + std::to_string(policy.use->size()) + " named";
        if (policy.maxLiving)
            detail += ", maxLiving=" + std::to_string(*policy.maxLiving);
        content.mapHunters[key] = std::move(policy);
        log(detail);
    }
    if (auto* weather = member("weather"); weather && weather->is_object()) {
        content.mapWeather[key] = *weather;
        log(") has its own weather");
    }
    if (auto* groups = member("spawnGroups"); groups && groups->is_array()) {
        std::vector<std::string> ids;
        for (const json& group : *groups) {
            if (group.is_string())
                ids.push_back(group.get<std::string>());
        }
        if (!ids.empty()) {
            std::string joined;
            for (const std::string& id : ids)
                joined += (joined.empty() ? "" : ", ") + id;
            meta.spawnGroups[key] = std::move(ids);
            log(") activates spawn groups: " + joined);
        }
    }
}

void KRModLoader::readObjectOverrides(const std::string& key, const json& list, const fs::path& modPath,
                                      const std::string& logPrefix, const std::string& suffix) {
    for (const json& element : list) {
        KRObjectOverride override;
        std::int32_t index = -1;
        if (!KRObjectOverride::parse(element, override, index))
            continue;
        const std::string indexText = std::to_string(index);
        if (fs::path(override.model).has_root_directory() || fs::path(override.model).has_root_name()) {
            std::cout << logPrefix << ") object " << indexText << " model " << quotedText(override.model)
                      << " refused: a mod names its models inside the mod or the game, not by an absolute path"
                      << suffix << '\n';
            override.model.clear();
        }
        if (!override.model.empty()) {
            const std::string path = resolveModPath(override.model, modPath);
            if (isRegularFile(path)) {
                override.model = path;
            } else {
                std::cout << logPrefix << ") object " << indexText << " model " << quotedText(override.model)
                          << " is not a file: " << krQuoted(path) << suffix << '\n';
                override.model.clear();
            }
        }
        override.movementSounds.forEachTrack([&](std::string& track) {
            const std::string path = resolveModPath(track, modPath);
            if (!isRegularFile(path))
                std::cout << logPrefix << ") object " << indexText << " movement sound " << quotedText(track)
                          << " is not a file: " << krQuoted(path) << suffix << '\n';
            track = path;
        });
        content.mapObjectOverrides[key][index].merge(override);
        std::cout << logPrefix << ") object " << indexText << " override:" << override.describe() << suffix << '\n';
    }
}

void KRModLoader::readMenuInfo(const std::string& key, const json& value, const fs::path& modPath,
                               const std::string& logPrefix, const std::string& suffix, bool patching) {
    KRModMapMenuInfo info;
    if (patching) {
        if (auto stored = content.metadata.menus.find(key); stored != content.metadata.menus.end())
            info = stored->second;
    }
    if (auto name = value.find("name"); name != value.end() && name->is_string())
        info.name = name->get<std::string>();
    for (auto [memberName, field] : {std::pair{"description", &info.description},
                                     std::pair{"previewImage", &info.previewImage}}) {
        auto found = value.find(memberName);
        if (found == value.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
            continue;
        const std::string path = resolveModPath(found->get<std::string>(), modPath);
        if (PathResolver::exists(path))
            *field = path;
        else
            std::cout << logPrefix << ") " << memberName << ' ' << quotedText(found->get<std::string>())
                      << " does not exist: " << krQuoted(path) << suffix << '\n';
    }
    if (!info.name.empty() || !info.description.empty() || !info.previewImage.empty())
        content.metadata.menus[key] = std::move(info);
}

void KRModLoader::readMaps(const ModContext& mod, const json& value) {
    if (value.is_object()) {
        for (const auto& [name, metadata] : value.items())
            parseMapMetadataInto(mod.name + ":" + upper(name), name, metadata, mod.folder, mod.name, "");
        return;
    }
    if (!value.is_array())
        return;
    for (const json& entry : value) {
        if (!entry.is_object())
            continue;
        if (entry.contains("mission") && entry["mission"].is_string())
            readMissionMap(mod, entry);
        else if (entry.contains("overrides") && entry["overrides"].is_string())
            readMapPatch(mod, entry);
        else if (!entry.contains("path") && entry.contains("locked"))
            readLockedMap(mod, entry);
        else if (entry.contains("path"))
            readMapDeclaration(mod, entry);
    }
}

void KRModLoader::readMissionMap(const ModContext& mod, const json& entry) {
    const std::string missionId = entry["mission"].get<std::string>();
    std::string map = entry.value("map", std::string());
    if (map.starts_with("@/"))
        map = map.substr(2);
    KRModMissionMap mission;
    mission.modFolder = mod.name;
    mission.missionRef = mod.sourceTag + "." + missionId;
    mission.mapName = upper(fs::path(map).stem().string());
    mission.key = mod.name + ":" + upper("MISSION:" + missionId);
    parseMapMetadataInto(mission.key, "MISSION:" + missionId, entry, mod.folder, mod.name, "");

    json huntables = json::array();
    if (auto list = entry.find("huntables"); list != entry.end() && list->is_array()) {
        for (const json& element : *list) {
            if (!element.is_object() || !element.contains("id"))
                continue;
            const std::string id = element["id"].get<std::string>();
            json choice = {{"id", id}, {"name", element.value("name", id)}, {"price", element.value("price", 0)}};
            if (element.contains("menuImage") && element["menuImage"].is_string())
                choice["image"] = resolveModPath(element["menuImage"].get<std::string>(), mod.folder);
            if (element.contains("menuText") && element["menuText"].is_string())
                choice["text"] = resolveModPath(element["menuText"].get<std::string>(), mod.folder);
            huntables.push_back(std::move(choice));
        }
    }
    auto arrayOrEmpty = [&](const char* key) {
        auto found = entry.find(key);
        return found != entry.end() && found->is_array() ? *found : json::array();
    };
    mission.settings = {{"equipment", arrayOrEmpty("equipment")}, {"huntables", huntables},
                        {"weapons", arrayOrEmpty("weapons")}};
    if (mission.mapName.empty()) {
        std::cout << "[ModLoader] Mission map \"" << missionId << "\" (" << mod.name
                  << ") names no \"map\" to play on; skipped\n";
        return;
    }
    std::cout << "[ModLoader] Mission map \"" << missionId << "\" (" << mod.name << ") plays on " << mission.mapName
              << " with " << huntables.size() << " choice(s)\n";
    content.metadata.missionMaps.push_back(std::move(mission));
}

void KRModLoader::readMapPatch(const ModContext& mod, const json& entry) {
    const std::string target = resolveMapRef(entry["overrides"].get<std::string>());
    if (target.empty()) {
        std::cout << "[ModLoader] " << mod.name << " has a map patch whose \"overrides\" names nothing; skipped\n";
        return;
    }
    std::cout << "[ModLoader] " << mod.name << " patches map " << target << '\n';
    json patch = entry;
    for (const char* key : {"overrides", "path", "type"})
        patch.erase(key);
    content.mapPatches.push_back({target, std::move(patch), mod.folder.string()});
}

void KRModLoader::readLockedMap(const ModContext& mod, const json& entry) {
    const std::string name = entry.value("name", std::string());
    if (name.empty()) {
        std::cout << "[ModLoader] " << mod.name << " has a locked map entry with no \"path\" and no \"name\"; skipped\n";
        return;
    }
    const std::string key = mod.name + ":" + upper("LOCKED:" + name);
    parseMapMetadataInto(key, "LOCKED:" + name, entry, mod.folder, mod.name, "");
    if (!content.metadata.lockTexts.count(key))
        content.metadata.lockTexts[key] = "LOCKED";
    content.metadata.lockedMaps.push_back({mod.name, key, name});
}

void KRModLoader::readMapDeclaration(const ModContext& mod, const json& entry) {
    std::string path = entry["path"].get<std::string>();
    if (path.starts_with("@/"))
        path = path.substr(2);
    const std::string name = fs::path(path).filename().string();
    parseMapMetadataInto(mod.name + ":" + upper(name), name, entry, mod.folder, mod.name, "");
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string())
        return;
    const std::string typeText = type->get<std::string>();
    KRMapType mapType{};
    if (!krMapTypeFromSubdir(typeText, mapType)) {
        std::cout << "[ModLoader] Map \"" << name << "\" (" << mod.name << ") has unknown type \"" << typeText
                  << "\"; expected v1, v2, mega, mega2x, 256 or 512\n";
        return;
    }
    const fs::path folder = (mod.folder / path).parent_path();
    const bool known = std::any_of(content.mapRoots.begin(), content.mapRoots.end(), [&](const KRModMapRoot& root) {
        return root.folder == folder.string() && root.type == mapType;
    });
    const bool defaultLayout = folder.lexically_normal() == (mod.folder / "maps" / typeText).lexically_normal();
    if (known || defaultLayout)
        return;
    content.mapRoots.push_back({folder.string(), mapType, mod.name});
    std::cout << "[ModLoader] " << mod.name << " declares map folder \"" << fs::path(path).parent_path().string()
              << "\" as " << typeText << '\n';
}

void KRModLoader::applyMapOverrides() {
    if (content.mapPatches.empty())
        return;
    for (const ConfigMapOverride& patch : content.mapPatches) {
        const auto colon = patch.target.find(':');
        const std::string owner = colon == std::string::npos ? std::string() : patch.target.substr(0, colon);
        const std::string name = colon == std::string::npos ? patch.target : patch.target.substr(colon + 1);
        const std::string patcher = fs::path(patch.modDir).filename().string();
        if (!content.declaredMapKeys.count(patch.target))
            std::cout << "[ModLoader] Map patch from " << patcher << " names \"" << patch.target
                      << "\", which no mod.json maps entry declares; applying it to that map if the scanner finds one\n";
        parseMapMetadataInto(patch.target, name, patch.patch, patch.modDir, owner, patcher);
    }
    std::cout << "[ModLoader] Applied " << content.mapPatches.size() << " map patch(es)\n";
}

KRModLoader::MapMetadata KRModLoader::getMapMetadata() const {
    return content.metadata;
}

const json& KRModLoader::getMapWeather(const std::string& key) const {
    static const json none;
    auto found = content.mapWeather.find(key);
    return found != content.mapWeather.end() ? found->second : none;
}

const KRObjectOverrideTable& KRModLoader::getMapObjectOverrides(const std::string& key) const {
    static const KRObjectOverrideTable none;
    auto found = content.mapObjectOverrides.find(key);
    return found != content.mapObjectOverrides.end() ? found->second : none;
}

KRObjectOverrideTable KRModLoader::mergedObjectOverrides(const std::string& key, const KRObjectOverrideTable& base) const {
    KRObjectOverrideTable merged = base;
    for (const auto& [index, override] : getMapObjectOverrides(key))
        merged[index].merge(override);
    return merged;
}

namespace {

template <typename Map>
std::optional<typename Map::mapped_type> lookup(const Map& table, const std::string& key) {
    auto found = table.find(key);
    return found != table.end() ? std::optional(found->second) : std::nullopt;
}

} // namespace

std::optional<HunterPolicySpec> KRModLoader::getMapHunters(const std::string& key) const {
    return lookup(content.mapHunters, key);
}

std::optional<std::string> KRModLoader::getMapHdTerrainTextures(const std::string& key) const {
    return lookup(content.mapHdTerrainTextures, key);
}

std::optional<json> KRModLoader::getMapStructures(const std::string& key) const {
    return lookup(content.mapStructures, key);
}

std::optional<json> KRModLoader::getMapTerrainModifications(const std::string& key) const {
    return lookup(content.mapTerrainModifications, key);
}

std::optional<std::string> KRModLoader::getMapDynamicGrass(const std::string& key) const {
    return lookup(content.mapDynamicGrass, key);
}
