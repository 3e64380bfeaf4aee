// The readers of the content sections: spawns, computer hunters, spawn groups, licences,
// missions, the base game's rank track and the stored trophies.
#include <filesystem>
#include <iostream>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"
#include "mods/core/KRModsDirectory.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"
#include "config/KRMissionEntries.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string elementPath(const char* list, std::size_t index)
{
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// The strings of an array member, in order; other elements are skipped. Other types give nothing.
std::vector<std::string> stringsOf(const KRConfigSection& s, const char* key)
{
    std::vector<std::string> list;
    const json* value = s.get(key);
    if (!value || !value->is_array()) return list;
    for (const json& element : *value)
        if (element.is_string()) list.push_back(element.get<std::string>());
    return list;
}

// True when the resolved file lies inside the mods folder, compared by whole path components
// after resolving links (so a sibling folder "mods-old" is not inside "mods").
bool isInsideModsFolder(const std::string& resolvedPath, const fs::path& modsFolder)
{
    if (resolvedPath.empty() || modsFolder.empty()) return false;
    return PathResolver::startsWith(PathResolver::weaklyCanonical(resolvedPath).value_or(fs::path(resolvedPath)),
                                    modsFolder);
}

// True when the id lies in the namespace of a folder inside the mods folder ("folder." + name).
bool inModNamespace(const std::string& id, const std::vector<std::string>& modFolders)
{
    return std::any_of(modFolders.begin(), modFolders.end(),
                       [&](const std::string& folder) { return id.rfind(folder + ".", 0) == 0; });
}

std::vector<std::string> modFolderNames()
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(krModsDirectory(), error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    return names;
}

// A spawn's "huntable" object: its menu presentation.
void readHuntableMenu(const KRConfigSection& menu, ConfigSpawn& spawn, const KRGameConfiguration& config)
{
    menu.read("menuPrice", spawn.menuPrice);
    menu.read("menu", spawn.menu);
    menu.read("unlockRank", spawn.unlockRank);
    menu.read("menuOrder", spawn.menuOrder);
    for (auto [key, field] : {std::pair{"menuImage", &spawn.menuImage}, std::pair{"menuText", &spawn.menuText},
                              std::pair{"menuImageLocked", &spawn.menuImageLocked},
                              std::pair{"menuImageTargetZone", &spawn.menuImageTargetZone}}) {
        std::string text;
        if (menu.readIfString(key, text)) *field = config.constructPath(text);
    }
}

// The glTF clips of a spawn's "animations" object, in ascending order of their names.
std::vector<ConfigGLBAnimation> readClips(const KRConfigSection& clips, const KRGameConfiguration& config)
{
    std::vector<ConfigGLBAnimation> list;
    for (const auto& [name, value] : clips.object().items()) {
        if (!value.is_object() || !value.contains("file")) continue;
        const KRConfigSection clip(value, clips.pathOf(name.c_str()));
        ConfigGLBAnimation animation;
        animation.name = name;
        animation.file = config.constructPath(clip.value("file", std::string()));
        std::string sound;
        if (clip.readIfString("sound", sound)) animation.sound = config.constructPath(sound);
        clip.read("kps", animation.kps);
        list.push_back(std::move(animation));
    }
    return list;
}

std::vector<std::int32_t> readPosition(const KRConfigSection& s)
{
    std::vector<std::int32_t> position;
    const json* value = s.get("position");
    if (!value) return position;
    if (!value->is_array()) KRConfigSection::typeError(s.pathOf("position"), "array", *value);
    for (std::size_t i = 0; i < value->size(); ++i)
        position.push_back(KRConfigSection::toInt32(
            KRConfigSection::numberOf((*value)[i], s.pathOf("position") + "[" + std::to_string(i) + "]")));
    return position;
}

} // namespace

ConfigSpawn KRGameConfiguration::readSpawnEntry(const KRConfigSection& s, const std::string& written,
                                                std::string resolved, std::int32_t accepted) const
{
    json entry = s.object();
    ConfigSpawn spawn;
    spawn.file = std::move(resolved);
    spawn.sidecarModel = spawn.file;
    KRConfigSection::nameTypeErrors(s.pathOf("hdMaterials"), [&] {
        spawn.sidecars = KRPathUtilities::resolveSidecarPaths(
            spawn.file, KRPathUtilities::parseSidecarOverridesJson(
                            entry, [this](const std::string& path) { return fs::path(constructPath(path)); }));
    });
    entry["file"] = spawn.file;
    entry["hdMaterials"] = KRPathUtilities::sidecarPathsToJson(spawn.sidecars);
    std::cout << "[Config] Spawn file: " << written << " -> " << spawn.file << std::endl;

    if (const std::optional<KRConfigSection> stance = s.child("stance")) spawn.stance = stance->object();
    s.read("animation", spawn.animation);
    spawn.position = readPosition(s);
    bool named = false;
    if (const std::optional<KRConfigSection> attach = s.child("attachAI")) {
        if (const std::optional<KRConfigSection> args = attach->child("args"); args && args->has("name")) {
            args->read("name", spawn.name);
            named = true;
        }
        attach->read("controller", spawn.controller);
    }
    if (!named) spawn.name = fs::path(written).stem().string() + "_" + std::to_string(accepted);
    spawn.spawnId = std::string(kCanonicalPrefix) + spawn.name;
    if (s.has("huntable")) {
        spawn.huntable = true;
        spawn.huntableIndex = accepted;
        if (const std::optional<KRConfigSection> menu = s.child("huntable")) readHuntableMenu(*menu, spawn, *this);
    }
    spawn.groups = stringsOf(s, "groups");
    s.readIfString("groupedClassification", spawn.groupedClassification);
    s.readIfNumber("spawnRarity", spawn.spawnRarity);
    std::string rarityMode;
    if (s.readIfString("spawnRarityMode", rarityMode)) spawn.spawnRarityDraw = rarityMode == "draw";
    if (const json* times = s.get("timeOfDay"); times && times->is_array()) {
        spawn.dawn = spawn.day = spawn.night = false;
        for (const json& time : *times) {
            if (time == "dawn") spawn.dawn = true;
            if (time == "day") spawn.day = true;
            if (time == "night") spawn.night = true;
        }
    }
    if (const std::optional<KRConfigSection> clips = s.child("animations")) {
        spawn.glbAnimations = readClips(*clips, *this);
        if (!spawn.glbAnimations.empty())
            std::cout << "[Config] GLB character: " << spawn.glbAnimations.size() << " animations for " << spawn.name
                      << std::endl;
    }
    spawn.json = std::move(entry);
    return spawn;
}

void KRGameConfiguration::parseSpawnsConfig(const json& document)
{
    if (multiplayer.isClient()) {
        std::cout << "[Network] Running as CLIENT - local spawns will be disabled" << std::endl;
        return;
    }
    if (!document.is_object() || !document.contains("spawns") || !document["spawns"].is_array()) return;
    const json& entries = document["spawns"];
    spawns.clear();
    const fs::path modsFolder =
        staticConfig ? fs::path() : PathResolver::weaklyCanonical(krModsDirectory()).value_or(fs::path());
    std::int32_t accepted = 0;
    int ignored = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = elementPath("spawns", i);
        KRConfigSection::requireObject(entries[i], path);
        const KRConfigSection s(entries[i], path);
        const std::string written = s.value("file", std::string());
        std::string resolved = constructPath(written);
        if (isInsideModsFolder(resolved, modsFolder)) {
            ++ignored;
            continue;
        }
        spawns.push_back(readSpawnEntry(s, written, std::move(resolved), accepted));
        ++accepted;
    }
    if (ignored > 0)
        std::cout << "[Config] Ignored " << ignored << " mod-owned spawn(s) stored in the base config (mods supply their own)"
                  << std::endl;
}

void KRGameConfiguration::parseHuntersConfig(const json& document, bool replace)
{
    if (replace) {
        hunterArchetypes.clear();
        hunterSessionDefaults.clear();
    }
    const auto resolve = [this](const std::string& path) { return constructPath(path); };
    std::vector<HunterArchetype> read;
    std::map<std::string, HunterPolicySpec> policies;
    KRConfigSection::nameTypeErrors("hunters", [&] {
        read = KRHunterConfig::parseArchetypes(document, "", resolve);
        policies = KRHunterConfig::parseSessionDefaults(document, resolve);
    });
    KRHunterConfig::mergeArchetypes(hunterArchetypes, read);
    for (auto& [mode, policy] : policies) {
        auto found = hunterSessionDefaults.find(mode);
        if (found == hunterSessionDefaults.end())
            hunterSessionDefaults.emplace(mode, std::move(policy));
        else
            found->second.mergeInto(policy);
    }
    if (!read.empty()) {
        std::cout << "[Hunters] Loaded " << read.size() << " archetype(s) from config (" << hunterArchetypes.size()
                  << " known)" << std::endl;
        for (const HunterArchetype& archetype : hunterArchetypes)
            std::cout << "[Hunters]   " << KRHunterConfig::describe(archetype) << std::endl;
    }
    if (!hunterSessionDefaults.empty()) {
        std::cout << "[Hunters] Session defaults for " << hunterSessionDefaults.size() << " mode(s):";
        for (const auto& [mode, policy] : hunterSessionDefaults)
            std::cout << " " << mode << "=" << (policy.enabled.value_or(false) ? "on" : "off");
        std::cout << std::endl;
    }
}

void KRGameConfiguration::parseSpawnGroupsConfig(const json& document)
{
    if (!document.is_object() || !document.contains("spawnGroups") || !document["spawnGroups"].is_array()) return;
    const json& entries = document["spawnGroups"];
    spawnGroups.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = elementPath("spawnGroups", i);
        KRConfigSection::requireObject(entries[i], path);
        const KRConfigSection s(entries[i], path);
        SpawnGroup group;
        group.name = s.value("name", std::string());
        if (group.name.empty()) {
            std::cout << "[Config] Spawn group missing 'name' field, skipping" << std::endl;
            continue;
        }
        group.displayName = s.value("displayName", group.name);
        group.description = s.value("description", std::string());
        spawnGroups.push_back(std::move(group));
    }
    std::cout << "[Config] Loaded " << spawnGroups.size() << " spawn groups" << std::endl;
}

void KRGameConfiguration::parseLicensesConfig(const json& document)
{
    if (!document.is_object() || !document.contains("licenses") || !document["licenses"].is_array()) return;
    const json& entries = document["licenses"];
    licenses.clear();
    const std::vector<std::string> modFolders = staticConfig ? std::vector<std::string>() : modFolderNames();
    int ignored = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = elementPath("licenses", i);
        KRConfigSection::requireObject(entries[i], path);
        const KRConfigSection s(entries[i], path);
        ConfigLicense license;
        license.id = s.value("id", std::string());
        if (license.id.empty()) {
            std::cout << "[Config] License missing 'id' field, skipping" << std::endl;
            continue;
        }
        if (inModNamespace(license.id, modFolders)) {
            ++ignored;
            continue;
        }
        license.id = std::string(kCanonicalPrefix) + license.id;
        license.name = s.value("name", std::string());
        if (license.name.empty()) {
            std::cout << "[Config] License '" << license.id << "' missing 'name' field, skipping" << std::endl;
            continue;
        }
        license.groups = stringsOf(s, "groups");
        if (const std::optional<KRConfigSection> menu = s.child("menu")) {
            license.menu = true;
            menu->read("menuPrice", license.menuPrice);
            menu->read("unlockRank", license.unlockRank);
            for (auto [key, field] : {std::pair{"menuImage", &license.menuImage},
                                      std::pair{"menuImageLocked", &license.menuImageLocked},
                                      std::pair{"menuText", &license.menuText}}) {
                std::string text;
                if (menu->readIfString(key, text)) *field = constructPath(text);
            }
        }
        licenses.push_back(std::move(license));
    }
    if (ignored > 0)
        std::cout << "[Config] Ignored " << ignored
                  << " mod-owned license(s) stored in the base config (mods supply their own)" << std::endl;
    std::cout << "[Config] Loaded " << licenses.size() << " licenses" << std::endl;
}

void KRGameConfiguration::parseMissionsConfig(const json& document)
{
    if (!document.is_object() || !document.contains("missions") || !document["missions"].is_array()) return;
    std::vector<std::string> warnings;
    KRConfigSection::nameTypeErrors("missions", [&] {
        missions = scripting::parseMissions(document["missions"], "CANONICAL", "",
                                            [this](const std::string& path) { return constructPath(path); }, warnings);
    });
    for (const std::string& warning : warnings) std::cout << "[Config] " << warning << std::endl;
    std::cout << "[Config] Loaded " << missions.size() << " missions" << std::endl;
}

void KRGameConfiguration::parseAdvancementsConfig(const json& document)
{
    std::erase_if(advancementTracks, [](const KRAdvancementTrack& track) { return track.source.empty(); });
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "advancements", "advancements");
    if (!section) return;
    KRAdvancementTrack track;
    KRConfigSection::nameTypeErrors("advancements", [&] { track = KRAdvancementTrack::parse(section->object(), ""); });
    if (!track.levels.empty()) advancementTracks.push_back(std::move(track));
}

void KRGameConfiguration::parseTrophiesConfig(const json& document)
{
    if (!document.is_object() || !document.contains("trophies") || !document["trophies"].is_array()) return;
    const json& entries = document["trophies"];
    trophies.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string path = elementPath("trophies", i);
        KRConfigSection::requireObject(entries[i], path);
        const KRConfigSection s(entries[i], path);
        TrophyRecord trophy;
        for (auto [key, field] : {std::pair{"uuid", &trophy.uuid}, std::pair{"name", &trophy.name},
                                  std::pair{"spawnId", &trophy.spawnId}, std::pair{"modelRef", &trophy.modelRef},
                                  std::pair{"note", &trophy.note}, std::pair{"poseAnimation", &trophy.poseAnimation},
                                  std::pair{"weapon", &trophy.weapon}, std::pair{"date", &trophy.date},
                                  std::pair{"time", &trophy.time}})
            s.read(key, *field);
        std::string modelPath;
        if (s.readIfString("modelPath", modelPath)) trophy.modelPath = constructPath(modelPath);
        for (auto [key, field] : {std::pair{"scale", &trophy.scale}, std::pair{"weight", &trophy.weight},
                                  std::pair{"height", &trophy.height}, std::pair{"length", &trophy.length},
                                  std::pair{"killDistance", &trophy.killDistance},
                                  std::pair{"heightOffset", &trophy.heightOffset}})
            s.read(key, *field);
        s.read("score", trophy.score);
        s.read("wasMortalKill", trophy.wasMortalKill);
        s.read("animationFrame", trophy.animationFrame);
        s.read("slotIndex", trophy.slotIndex);
        if (!trophy.modelRef.empty()) {
            const std::string resolved =
                KRResourceId::parse(trophy.modelRef).resolve(PathResolver(basePath), KRResourceId::Origin::Local);
            if (!resolved.empty() && PathResolver::exists(resolved)) trophy.modelPath = resolved;
        }
        trophies.push_back(std::move(trophy));
    }
    if (!trophies.empty()) std::cout << "[Config] Loaded " << trophies.size() << " trophy record(s)" << std::endl;
}
