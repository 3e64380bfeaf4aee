// Readers of a mod's spawns, spawn groups, licences and material overrides.
#include "mods/KRModLoader.h"

#include "resources/KRCanonicalContent.h"
#include "resources/PathResolver.h"

#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// "mod://" + id + "/" + [folder] + path -> id + "." + path ("CANONICAL" for a provider's id).
std::string resolveModRef(const std::string& text, const std::string& folderPrefix) {
    if (!text.starts_with("mod://"))
        return text;
    const std::string rest = text.substr(6);
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return text;
    const std::string id = rest.substr(0, slash);
    std::string path = rest.substr(slash + 1);
    if (path.starts_with(folderPrefix))
        path = path.substr(folderPrefix.size());
    if (id.empty() || path.empty())
        return text;
    return (KRCanonicalContent::instance().isProvider(id) ? std::string("CANONICAL") : id) + "." + path;
}

std::string providerName(const fs::path& modPath) {
    return KRModLoader::isCanonicalProvider(modPath) ? "CANONICAL" : modPath.filename().string();
}

// The string value of a member when it is a string, else empty.
std::string stringIfString(const json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

std::string KRModLoader::resolveSpawnRef(const std::string& text) {
    return resolveModRef(text, "spawns/");
}

std::string KRModLoader::resolveWeaponRef(const std::string& text) {
    return resolveModRef(text, "weapons/");
}

SpawnGroup KRModLoader::parseModSpawnGroup(const json& entry) {
    SpawnGroup group;
    group.name = entry.value("name", std::string());
    if (group.name.empty())
        throw std::runtime_error("Spawn group missing 'name' field");
    group.displayName = entry.value("displayName", group.name);
    group.description = entry.value("description", std::string());
    return group;
}

void KRModLoader::readSpawnGroups(const ModContext& mod, const json& value) {
    if (!value.is_array())
        return;
    for (const json& element : value) {
        try {
            content.spawnGroups.push_back(parseModSpawnGroup(element));
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: Failed to parse spawn group in " << mod.quotedFolder << ": "
                      << failure.what() << '\n';
        }
    }
}

void KRModLoader::readSpawns(const ModContext& mod, const json& value) {
    if (!value.is_array())
        return;
    std::int32_t counter = 0;
    auto patchOf = [&](const json& element, const char* without) {
        json patch = element;
        patch.erase(without);
        resolveJsonPaths(patch, mod.folder);
        return patch;
    };
    for (const json& element : value) {
        if (element.is_object() && element.contains("basedOn") && element["basedOn"].is_string()) {
            content.spawnVariants.push_back({resolveSpawnRef(element["basedOn"].get<std::string>()),
                                             patchOf(element, "basedOn"), mod.folder.string(), counter++});
            continue;
        }
        if (element.is_object() && element.contains("overrides") && element["overrides"].is_string()) {
            content.spawnPatches.push_back({resolveSpawnRef(element["overrides"].get<std::string>()),
                                            patchOf(element, "overrides"), mod.folder.string()});
            continue;
        }
        try {
            ConfigSpawn spawn = parseModSpawn(element, mod.folder, counter);
            if (!spawn.file.empty()) {
                content.spawns.push_back(std::move(spawn));
                ++counter;
            }
        } catch (const std::exception& failure) {
            std::cout << "[ModLoader] Warning: Failed to parse spawn in " << mod.quotedFolder << ": " << failure.what()
                      << '\n';
        }
    }
}

ConfigSpawn KRModLoader::parseModSpawn(const json& entry, const fs::path& modPath, std::int32_t index) const {
    ConfigSpawn spawn;
    const std::string raw = entry.value("file", std::string());
    if (raw.empty())
        throw std::runtime_error("Spawn missing 'file' field");
    spawn.file = resolveModPath(raw, modPath);
    spawn.json = entry;
    resolveJsonPaths(spawn.json, modPath);
    spawn.json["file"] = spawn.file;

    if (auto animations = entry.find("animations"); animations != entry.end() && animations->is_object()) {
        for (const auto& [name, clip] : animations->items()) {
            if (!clip.is_object() || !clip.contains("file") || !clip["file"].is_string())
                continue;
            ConfigGLBAnimation animation;
            animation.name = name;
            animation.file = resolveModPath(clip["file"].get<std::string>(), modPath);
            if (clip.contains("sound") && clip["sound"].is_string())
                animation.sound = resolveModPath(clip["sound"].get<std::string>(), modPath);
            animation.kps = clip.value("kps", 10);
            spawn.glbAnimations.push_back(std::move(animation));
        }
        if (!spawn.glbAnimations.empty())
            std::cout << "[ModLoader] GLB character: " << spawn.glbAnimations.size() << " animations for spawn " << index
                      << '\n';
    }

    KRPathUtilities::SidecarOverrides given;
    if (auto materials = entry.find("hdMaterials"); materials != entry.end() && materials->is_object()) {
        for (auto [key, field] : {std::pair{"hd", &given.hd}, std::pair{"normal", &given.normal},
                                  std::pair{"material", &given.material}, std::pair{"height", &given.height},
                                  std::pair{"response", &given.response}, std::pair{"responseConfig", &given.responseConfig}}) {
            const std::string text = stringIfString(*materials, key);
            *field = text.empty() ? std::string() : resolveModPath(text, modPath);
        }
    }
    spawn.sidecars = KRPathUtilities::resolveSidecarPaths(spawn.file, given);
    spawn.json["hdMaterials"] = KRPathUtilities::sidecarPathsToJson(spawn.sidecars);
    spawn.sidecarModel = spawn.file;

    if (auto stance = entry.find("stance"); stance != entry.end() && stance->is_object())
        spawn.stance = *stance;
    spawn.animation = entry.value("animation", std::string());
    spawn.position = entry.value("position", std::vector<std::int32_t>());

    if (auto huntable = entry.find("huntable"); huntable != entry.end()) {
        spawn.huntable = true;
        spawn.huntableIndex = index;
        if (huntable->is_object()) {
            const json& menu = *huntable;
            spawn.menuPrice = menu.value("menuPrice", 10);
            spawn.menu = menu.value("menu", true);
            spawn.menuImage = resolveModPath(stringIfString(menu, "menuImage"), modPath);
            spawn.menuText = resolveModPath(stringIfString(menu, "menuText"), modPath);
            spawn.unlockRank = menu.value("unlockRank", std::string());
            spawn.menuImageLocked = resolveModPath(stringIfString(menu, "menuImageLocked"), modPath);
            spawn.menuImageTargetZone = resolveModPath(stringIfString(menu, "menuImageTargetZone"), modPath);
            spawn.menuOrder = menu.value("menuOrder", 0);
            if (menu.contains("menuStats"))
                spawn.menuStats = ConfigMenuStat::listFromJson(menu["menuStats"]);
        }
    }
    if (auto attach = entry.find("attachAI"); attach != entry.end() && attach->is_object()) {
        if (attach->contains("controller"))
            spawn.controller = (*attach)["controller"].get<std::string>();
        if (auto args = attach->find("args"); args != attach->end() && args->is_object() && args->contains("name"))
            spawn.name = (*args)["name"].get<std::string>();
    }
    if (spawn.name.empty())
        spawn.name = "mod_" + fs::path(raw).stem().string() + "_" + std::to_string(index);
    spawn.spawnId = providerName(modPath) + "." + spawn.name;

    if (auto groups = entry.find("groups"); groups != entry.end() && groups->is_array()) {
        for (const json& group : *groups) {
            if (group.is_string())
                spawn.groups.push_back(group.get<std::string>());
        }
    }
    spawn.groupedClassification = stringIfString(entry, "groupedClassification");
    if (auto rarity = entry.find("spawnRarity"); rarity != entry.end() && rarity->is_number())
        spawn.spawnRarity = rarity->get<float>();

    const std::string prefix = "[ModLoader] Warning: spawn \"" + spawn.name + "\" in " + modPath.filename().string();
    if (auto mode = entry.find("spawnRarityMode"); mode != entry.end()) {
        const std::string text = mode->is_string() ? mode->get<std::string>() : std::string();
        spawn.spawnRarityDraw = text == "draw";
        if (text != "draw" && text != "share")
            std::cout << prefix << " has \"spawnRarityMode\" \"" << text
                      << "\"; it is \"share\" (the default) or \"draw\", so the group is shared\n";
        else if (spawn.spawnRarityDraw && !spawn.groupedClassification.empty())
            std::cout << prefix << " sets \"spawnRarityMode\" on a variant; the parent's mode decides how its group is"
                      << " split, so it has no effect here\n";
    }
    if (!spawn.groupedClassification.empty() && !spawn.huntable)
        std::cout << prefix << " has \"groupedClassification\" but is not huntable; it will spawn as an ordinary"
                  << " ambient and its \"spawnRarity\" will be ignored\n";
    else if (entry.contains("spawnRarity") && spawn.groupedClassification.empty())
        std::cout << prefix << " sets \"spawnRarity\" without a \"groupedClassification\"; rarity is a share of a"
                  << " variant group, so it has no effect here\n";

    if (auto times = entry.find("timeOfDay"); times != entry.end() && times->is_array()) {
        spawn.dawn = spawn.day = spawn.night = false;
        for (const json& time : *times) {
            if (!time.is_string())
                continue;
            const std::string& name = time.get_ref<const std::string&>();
            spawn.dawn = spawn.dawn || name == "dawn";
            spawn.day = spawn.day || name == "day";
            spawn.night = spawn.night || name == "night";
        }
    }
    spawn.modFolder = modPath.filename().string();
    spawn.modIndex = index;
    return spawn;
}

ConfigLicense KRModLoader::parseModLicense(const json& entry, const fs::path& modPath, std::int32_t index) const {
    ConfigLicense license;
    const std::string raw = entry.value("id", std::string());
    if (raw.empty())
        throw std::runtime_error("License missing 'id' field");
    license.id = providerName(modPath) + "." + raw;
    license.name = entry.value("name", std::string());
    if (license.name.empty())
        throw std::runtime_error("License '" + raw + "' missing 'name' field");
    if (auto groups = entry.find("groups"); groups != entry.end() && groups->is_array()) {
        for (const json& group : *groups) {
            if (group.is_string())
                license.groups.push_back(group.get<std::string>());
        }
    }
    if (auto menu = entry.find("menu"); menu != entry.end() && menu->is_object()) {
        license.menu = true;
        license.menuPrice = menu->value("menuPrice", 0);
        if (auto order = menu->find("menuOrder"); order != menu->end() && order->is_number_integer())
            license.menuOrder = order->get<std::int32_t>();
        if (menu->contains("menuStats"))
            license.menuStats = ConfigMenuStat::listFromJson((*menu)["menuStats"]);
        license.menuImage = resolveModPath(stringIfString(*menu, "menuImage"), modPath);
        license.menuText = resolveModPath(stringIfString(*menu, "menuText"), modPath);
    }
    license.modFolder = modPath.filename().string();
    license.modIndex = index;
    return license;
}

ConfigMaterialOverride KRModLoader::parseModMaterialOverride(const json& entry, const fs::path& modPath) const {
    ConfigMaterialOverride record;
    const std::string folderName = modPath.filename().string();
    if (auto model = entry.find("model"); model != entry.end() && model->is_string()) {
        record.model = resolveModPath(model->get<std::string>(), modPath);
        if (entry.contains("target"))
            std::cout << "[ModLoader] Warning: materialOverrides entry in " << folderName
                      << " names both a model and a target; the model wins\n";
    } else {
        record.target = resolveSpawnRef(entry.value("target", std::string()));
        if (record.target.empty())
            throw std::runtime_error("materialOverrides entry names neither a 'target' nor a 'model'");
    }
    record.sidecars = KRPathUtilities::parseSidecarOverridesJson(
        entry, [&](const std::string& path) { return fs::path(resolveModPath(path, modPath)); });
    if (auto stance = entry.find("stance"); stance != entry.end() && stance->is_object()) {
        if (!record.model.empty())
            std::cout << "[ModLoader] Warning: materialOverrides \"stance\" ignored on model '" << record.model
                      << "' (a stance belongs to a spawn)\n";
        else
            record.stance = *stance;
    }
    if (!record.sidecars.any() && !record.stance)
        throw std::runtime_error("materialOverrides entry for '" + (record.model.empty() ? record.target : record.model) +
                                 "' sets neither 'hdMaterials' nor 'stance'");
    record.modFolder = folderName;
    return record;
}

std::map<std::string, KRPathUtilities::SidecarOverrides> KRModLoader::modelMaterials() const {
    std::map<std::string, KRPathUtilities::SidecarOverrides> table;
    for (const ConfigMaterialOverride& record : content.materialOverrides) {
        if (record.model.empty())
            continue;
        if (!PathResolver::exists(record.model))
            std::cout << "[ModLoader] Warning: materialOverrides model '" << record.model << "' (from " << record.modFolder
                      << ") is not installed; its maps wait for it\n";
        table[record.model] = KRPathUtilities::resolveSidecarPaths(record.model, record.sidecars);
        std::cout << "[ModLoader] " << record.modFolder << " gives " << fs::path(record.model).filename().string()
                  << " its HD maps, wherever it loads\n";
    }
    return table;
}
