#include "mods/KRResourceManifest.h"

#include "config/KRGameConfiguration.h"
#include "menus/core/KRLoadingPlate.h"
#include "mods/KRModLoader.h"
#include "network/core/KRJoinFileCheck.h"
#include "render/core/KRFurMaterial.h"
#include "resources/KRCanonicalContent.h"
#include "resources/KRPathText.h"
#include "resources/PathResolver.h"

#include <iostream>
#include <map>

#include <zlib.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The extension of the last component by the platform's rules (a leading dot is no extension).
std::string extensionOf(const std::string& path) {
    return fs::path(path).extension().string();
}

template <typename Integer>
void appendLittleEndian(std::vector<unsigned char>& bytes, Integer value) {
    for (std::size_t i = 0; i < sizeof(Integer); ++i)
        bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

} // namespace

bool KRResourceManifest::isBundleAssetExtension(const std::string& extension) {
    static const char* const types[] = {".car", ".3df", ".tga", ".dds", ".png", ".jpg", ".bmp", ".wav",
                                        ".ogg", ".mp3", ".gltf", ".glb", ".bin", ".map", ".rsc", ".json"};
    const std::string lower = lowerAscii(extension);
    return std::any_of(std::begin(types), std::end(types), [&](const char* type) { return lower == type; });
}

bool KRResourceManifest::isSafeRelativeAssetPath(const std::string& path, std::string& reason) {
    if (!PathResolver::isSafeRelativeSubpath(path, reason))
        return false;
    const std::string extension = extensionOf(path);
    if (!isBundleAssetExtension(extension)) {
        reason = "disallowed file type " + (extension.empty() ? std::string("(none)") : extension);
        return false;
    }
    return true;
}

bool KRResourceManifest::isSafeBundleEntry(const std::string& path, std::string& reason) {
    if (!isSafeRelativeAssetPath(path, reason))
        return false;
    if (!path.starts_with("mods/")) {
        reason = "outside mods/";
        return false;
    }
    return true;
}

std::string KRResourceManifest::installedModVersion(const fs::path& modFolder) {
    try {
        std::ifstream file(modFolder / "mod.json", std::ios::binary);
        if (!file)
            return {};
        const json document = json::parse(file);
        if (!document.is_object())
            return {};
        if (document.contains("version"))
            return document.at("version").get<std::string>();
        return document.value("Version", std::string());
    } catch (const json::exception&) {
        return {};
    }
}

bool KRResourceManifest::isModFile(const fs::path& file, const std::string& baseFolder) const {
    if (KRCanonicalContent::instance().isInsideProvider(file))
        return false;
    auto canonicalFile = PathResolver::weaklyCanonical(file);
    auto canonicalBase = PathResolver::weaklyCanonical(baseFolder);
    if (!canonicalFile || !canonicalBase)
        return false;
    return !PathResolver::startsWith(*canonicalFile, *canonicalBase);
}

void KRResourceManifest::addPath(const fs::path& file, const std::string& baseFolder) {
    if (file.empty())
        return;
    std::error_code error;
    const fs::file_status own = fs::symlink_status(file, error);
    if (error)
        return;
    if (fs::is_symlink(own)) {
        std::cout << "[Bundle] Refusing symlink: " << krQuoted(file) << '\n';
        return;
    }
    if (!fs::is_regular_file(fs::status(file, error)) || error)
        return;
    if (!isBundleAssetExtension(file.extension().string())) {
        std::cout << "[Bundle] Refusing non-asset file: " << krQuoted(file) << '\n';
        return;
    }
    if (!isModFile(file, baseFolder))
        return;
    auto canonical = PathResolver::weaklyCanonical(file);
    const std::uintmax_t size = fs::file_size(file, error);
    if (!canonical || error)
        return;
    auto canonicalMods = PathResolver::weaklyCanonical(modsDirectory);
    if (!canonicalMods || !PathResolver::startsWith(*canonical, *canonicalMods)) {
        std::cout << "[Bundle] Refusing file outside the mods directory: " << krQuoted(*canonical) << '\n';
        return;
    }
    const fs::path below = PathResolver::stripPrefix(*canonical, *canonicalMods);
    ManifestEntry entry;
    entry.path = "mods/" + below.generic_string();
    entry.absolutePath = canonical->string();
    entry.size = size;
    entry.modId = below.begin()->string();
    entries.push_back(std::move(entry));
}

void KRResourceManifest::addPath(const std::string& configPath, const PathResolver& resolver,
                                 const std::string& baseFolder) {
    if (configPath.empty())
        return;
    const std::string local = resolver.resolve(configPath);
    if (!local.empty())
        addPath(fs::path(local), baseFolder);
}

void KRResourceManifest::addPathsFromJson(const json& value, const std::string& baseFolder) {
    if (value.is_object() || value.is_array()) {
        for (const json& member : value)
            addPathsFromJson(member, baseFolder);
        return;
    }
    if (!value.is_string())
        return;
    const std::string& text = value.get_ref<const std::string&>();
    if (isBundleAssetExtension(extensionOf(text)) && PathResolver::exists(text))
        addPath(fs::path(text), baseFolder);
}

void KRResourceManifest::deduplicate() {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const ManifestEntry& a, const ManifestEntry& b) { return a.path == b.path; }),
                  entries.end());
}

void KRResourceManifest::classifyStoreServed(const std::vector<PublishedMod>& publishedMods) {
    storeMods.clear();
    if (publishedMods.empty())
        return;
    std::map<std::string, std::string> published;
    for (const PublishedMod& mod : publishedMods) {
        if (!mod.id.empty() && !mod.version.empty())
            published[mod.id] = mod.version;
    }
    std::map<std::string, bool> answers;
    for (ManifestEntry& entry : entries) {
        if (entry.modId.empty())
            continue;
        auto known = answers.find(entry.modId);
        if (known == answers.end()) {
            bool served = false;
            if (auto store = published.find(entry.modId); store != published.end()) {
                const std::string installed = installedModVersion(modsDirectory / entry.modId);
                served = !installed.empty() && installed == store->second;
                if (served)
                    storeMods.push_back({entry.modId, store->second});
                else
                    std::cout << "[Bundle] " << entry.modId << " is published but the installed version ("
                              << (installed.empty() ? "?" : installed) << ") is not the store's (" << store->second
                              << "); bundling it\n";
            }
            known = answers.emplace(entry.modId, served).first;
        }
        entry.storeServed = known->second;
    }
    std::sort(storeMods.begin(), storeMods.end(),
              [](const RequiredStoreMod& a, const RequiredStoreMod& b) { return a.modId < b.modId; });
}

void KRResourceManifest::computeHash() {
    bundleId.clear();
    if (!hasBundledEntries())
        return;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (const ManifestEntry& entry : entries) {
        if (entry.storeServed)
            continue;
        std::vector<unsigned char> bytes(entry.path.begin(), entry.path.end());
        appendLittleEndian(bytes, entry.size);
        if (entry.crc != 0)
            appendLittleEndian(bytes, entry.crc);
        crc = crc32(crc, bytes.data(), uInt(bytes.size()));
    }
    char id[32];
    std::snprintf(id, sizeof id, "bundle_%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
    bundleId = id;
}

void KRResourceManifest::fingerprintContents() {
    for (ManifestEntry& entry : entries) {
        if (!entry.storeServed)
            entry.crc = KRJoinFileCheck::contentCrc(entry.absolutePath);
    }
    computeHash();
}

std::vector<std::pair<std::string, std::string>> KRResourceManifest::unsafeEntries() const {
    std::vector<std::pair<std::string, std::string>> unsafe;
    for (const ManifestEntry& entry : entries) {
        std::string reason;
        std::error_code error;
        if (!isSafeRelativeAssetPath(entry.path, reason))
            unsafe.emplace_back(entry.path, reason);
        else if (!entry.path.starts_with("mods/"))
            unsafe.emplace_back(entry.path, "outside mods/");
        else if (fs::is_symlink(fs::symlink_status(entry.absolutePath, error)) && !error)
            unsafe.emplace_back(entry.path, "symlink");
    }
    return unsafe;
}

std::uint64_t KRResourceManifest::totalSize() const {
    std::uint64_t total = 0;
    for (const ManifestEntry& entry : entries)
        total += entry.size;
    return total;
}

std::uint64_t KRResourceManifest::bundledSize() const {
    std::uint64_t total = 0;
    for (const ManifestEntry& entry : entries)
        total += entry.storeServed ? 0 : entry.size;
    return total;
}

bool KRResourceManifest::hasBundledEntries() const {
    return std::any_of(entries.begin(), entries.end(), [](const ManifestEntry& e) { return !e.storeServed; });
}

std::vector<ManifestEntry> KRResourceManifest::bundledEntries() const {
    std::vector<ManifestEntry> bundled;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(bundled),
                 [](const ManifestEntry& e) { return !e.storeServed; });
    return bundled;
}

void KRResourceManifest::logSummary() const {
    std::cout << "[Bundle] Manifest built: " << entries.size() << " mod file(s), " << totalSize() / 1024 << " KB";
    if (!storeMods.empty())
        std::cout << "; " << storeMods.size() << " published mod(s) left to the store";
    if (!entries.empty()) {
        if (!hasBundledEntries())
            std::cout << "; nothing to bundle";
        else
            std::cout << "; bundling " << bundledEntries().size() << " file(s), " << bundledSize() / 1024 << " KB as "
                      << bundleId;
    }
    std::cout << '\n';
    for (const RequiredStoreMod& mod : storeMods)
        std::cout << "[Bundle]   store: " << mod.modId << ' ' << mod.version << '\n';
    for (const ManifestEntry& entry : entries) {
        if (!entry.storeServed)
            std::cout << "[Bundle]   " << entry.path << " (" << entry.size << " bytes)\n";
    }
}

namespace {

// Every file path a weapon record holds, already resolved.
void forEachWeaponPath(KRGameConfiguration::WeaponConfig weapon, const std::function<void(const std::string&)>& visit) {
    for (const std::string* path : {&weapon.file, &weapon.bulletImage, &weapon.menuImage, &weapon.menuText,
                                    &weapon.zoom.scopeOverlay, &weapon.zoom.scopeReticle, &weapon.zoom.scopeShadow,
                                    &weapon.zoom.scopeWarp, &weapon.hdMaterials.hd, &weapon.hdMaterials.normal,
                                    &weapon.hdMaterials.material, &weapon.hdMaterials.height, &weapon.hdMaterials.response,
                                    &weapon.projectileModel.file, &weapon.worldModel.file, &weapon.worldModel.pickupSound,
                                    &weapon.worldModel.ground, &weapon.sounds.draw, &weapon.sounds.holster,
                                    &weapon.sounds.fire, &weapon.sounds.reload, &weapon.sounds.reloadPartial,
                                    &weapon.holdBreath.inhaleSound, &weapon.holdBreath.exhaleSound})
        visit(*path);
    KRProjectileAudioConfig::forEachTrack(weapon.audio, [&](std::string& track) { visit(track); });
    KRSprayConfig::resolvePaths(weapon.spray, [&](const std::string& art) {
        visit(art);
        return art;
    });
}

} // namespace

KRResourceManifest KRResourceManifest::build(const KRGameConfiguration& config, const std::string& baseFolder,
                                             const std::vector<PublishedMod>& publishedMods,
                                             const std::vector<ConfigSpawn>* spawns, const json* extraJson) {
    KRResourceManifest manifest;
    manifest.modsDirectory = KRModLoader::getModsDirectory();
    const PathResolver resolver(baseFolder);
    manifest.collectPaths(config, resolver, baseFolder, spawns ? *spawns : config.spawns,
                          extraJson ? *extraJson : config.equipment);
    manifest.deduplicate();
    manifest.classifyStoreServed(publishedMods);
    manifest.computeHash();
    manifest.logSummary();
    return manifest;
}

std::vector<ManifestEntry> KRResourceManifest::spawnModFiles(const ConfigSpawn& spawn, const std::string& baseFolder) {
    KRResourceManifest scratch;
    scratch.modsDirectory = KRModLoader::getModsDirectory();
    scratch.addSpawn(spawn, PathResolver(baseFolder), baseFolder);
    scratch.deduplicate();
    return scratch.entries;
}

void KRResourceManifest::addSpawn(const ConfigSpawn& spawn, const PathResolver& resolver, const std::string& baseFolder) {
    addPath(spawn.file, resolver, baseFolder);
    if (!spawn.json.is_null())
        addPathsFromJson(spawn.json, baseFolder);
    addResponseConfig(spawn.sidecars.responseConfig, resolver, baseFolder);
}

void KRResourceManifest::addResponseConfig(const std::string& path, const PathResolver& resolver,
                                           const std::string& baseFolder) {
    if (path.empty())
        return;
    const fs::path file = resolver.resolve(path);
    addPath(file, baseFolder);
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return;
    try {
        std::ifstream in(file, std::ios::binary);
        const json document = json::parse(in);
        if (document.is_object() && document.contains("fur")) {
            for (const fs::path& referenced : KRFurMaterial::referencedFiles(document["fur"], file.parent_path()))
                addPath(referenced, baseFolder);
        }
    } catch (const json::exception&) {
        // A response file that cannot be read contributes only itself.
    }
}

void KRResourceManifest::collectPaths(const KRGameConfiguration& config, const PathResolver& resolver,
                                      const std::string& baseFolder, const std::vector<ConfigSpawn>& spawns,
                                      const json& extraJson) {
    const KRGameConfiguration::MapConfig& map = config.map;
    for (const std::string* held : {&map.mapPath, &map.rscPath, &map.overridesPath})
        addPath(fs::path(*held), baseFolder);
    const fs::path mapFile = map.mapPath;
    if (!map.mapPath.empty() && !map.rsc.empty())
        addPath(mapFile.parent_path() / fs::path(map.rsc).filename(), baseFolder);
    for (const char* extension : {".json", ".JSON"}) {
        const fs::path sidecar = fs::path(mapFile).replace_extension(extension);
        if (!map.mapPath.empty() && PathResolver::exists(sidecar)) {
            addPath(sidecar, baseFolder);
            break;
        }
    }
    if (auto canonicalMap = PathResolver::weaklyCanonical(mapFile); canonicalMap && !map.mapPath.empty()) {
        auto holder = std::find_if(entries.begin(), entries.end(),
                                   [&](const ManifestEntry& e) { return e.absolutePath == canonicalMap->string(); });
        if (holder != entries.end()) {
            const fs::path modFolder = modsDirectory / holder->modId;
            const std::string image = KRLoadingPlate::declaredIn(modFolder, false);
            if (!image.empty()) {
                addPath(modFolder / "menu.json", baseFolder);
                addPath(fs::path(image), baseFolder);
            }
        }
    }
    for (const ConfigSpawn& spawn : spawns)
        addSpawn(spawn, resolver, baseFolder);
    for (const auto& [slot, weapons] : config.weaponSlots) {
        for (const auto& weapon : weapons) {
            forEachWeaponPath(weapon, [&](const std::string& path) { addPath(path, resolver, baseFolder); });
            addResponseConfig(weapon.hdMaterials.responseConfig, resolver, baseFolder);
        }
    }
    addPath(config.playerModelFor(""), resolver, baseFolder);
    addPath(config.ui.compass, resolver, baseFolder);
    addPath(config.video.loadingImagePath, resolver, baseFolder);
    for (const auto& [index, override] : map.objectOverrides)
        override.movementSounds.forEachTrack([&](const std::string& track) { addPath(track, resolver, baseFolder); });
    addPath(config.weather.rainAmbient, resolver, baseFolder);
    for (const auto& object : config.staticObjects)
        addPath(object.file, resolver, baseFolder);
    for (const ConfigMission& mission : config.missions) {
        for (const std::string& file : mission.files)
            addPath(file, resolver, baseFolder);
    }
    addPathsFromJson(extraJson, baseFolder);
}
