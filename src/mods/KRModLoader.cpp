#include "mods/KRModLoader.h"

#include "mods/core/KRModsDirectory.h"
#include "platform/KRPathUtilities.h"
#include "resources/KRCanonicalContent.h"
#include "resources/KRPathText.h"

#include <iostream>

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::vector<std::string>& KRModTypeVocabulary() {
    static const std::vector<std::string> vocabulary = {"Map",   "Weapon", "Huntable", "Ambient",  "Menu / UI", "Equipment",
                                                        "Audio", "Remaster", "Mission", "Gameplay", "Full"};
    return vocabulary;
}

namespace {

bool isCandidate(const fs::directory_entry& entry) {
    std::error_code error;
    const std::string name = entry.path().filename().string();
    return entry.is_directory(error) && !name.starts_with(".") && name != "install";
}

// Element-wise, byte-wise path order (folder names, case-sensitive).
bool pathBefore(const fs::path& a, const fs::path& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const fs::path& x, const fs::path& y) { return x.string() < y.string(); });
}

// A string member, or nothing when absent or of another type.
std::optional<std::string> stringMember(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

std::string readWhole(const fs::path& file, bool& opened) {
    std::ifstream in(file, std::ios::binary);
    opened = bool(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes a file through a temporary beside it, so that a failed write leaves the old file whole.
bool writeThroughTemporary(const fs::path& file, const std::string& bytes, std::string& problem) {
    const fs::path temporary = fs::path(file).concat(".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            problem = "cannot open " + krQuoted(temporary);
            return false;
        }
        out << bytes;
        out.flush();
        if (!out) {
            problem = "cannot write " + krQuoted(temporary);
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        problem = error.message();
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

bool isPlainComponent(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// True when the text can go into mod.json: the JSON writer takes only valid UTF-8.
bool isWritableText(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

} // namespace

fs::path KRModLoader::getModsDirectory() {
    return krModsDirectory();
}

bool KRModLoader::isCanonicalProvider(const fs::path& modFolder) {
    return KRCanonicalContent::instance().isProvider(modFolder.filename().string());
}

KRModLoader::ModContext KRModLoader::contextFor(const fs::path& modFolder) const {
    ModContext mod;
    mod.folder = modFolder;
    mod.name = modFolder.filename().string();
    mod.sourceTag = isCanonicalProvider(modFolder) ? "CANONICAL" : mod.name;
    mod.quotedFolder = krQuoted(modFolder);
    return mod;
}

bool KRModLoader::refreshModList(const std::string& base) {
    return loadMods(base);
}

bool KRModLoader::loadMods(const std::string& base) {
    basePath = base;
    mods.clear();
    content = {};
    const fs::path modsFolder = getModsDirectory();
    std::cout << "[ModLoader] Scanning for mods in: " << krQuoted(modsFolder) << '\n';
    std::error_code error;
    if (!fs::exists(fs::status(modsFolder, error))) {
        std::cout << "[ModLoader] Mods directory does not exist, no mods loaded\n";
        return true;
    }
    if (!fs::is_directory(modsFolder, error)) {
        std::cout << "[ModLoader] Mods path is not a directory: " << krQuoted(modsFolder) << '\n';
        return false;
    }
    return scanCandidates(modsFolder);
}

bool KRModLoader::scanCandidates(const fs::path& modsFolder) {
    std::vector<fs::path> candidates;
    std::error_code error;
    for (fs::directory_iterator entry(modsFolder, error), end; !error && entry != end; entry.increment(error)) {
        if (isCandidate(*entry))
            candidates.push_back(entry->path());
    }
    if (error) {
        std::cout << "[ModLoader] Error scanning mods directory: " << error.message() << '\n';
        return false;
    }
    std::sort(candidates.begin(), candidates.end(), pathBefore);
    std::stable_partition(candidates.begin(), candidates.end(), isCanonicalProvider);
    int loaded = 0;
    int failed = 0;
    for (const fs::path& folder : candidates) {
        // Each mod is read into a content of its own, so that a mod whose reading fails part-way
        // leaves nothing behind.
        KRModContent earlier = std::move(content);
        content = {};
        KRModInfo info;
        try {
            info = loadMod(folder);
        } catch (const std::exception& failure) {
            info = KRModInfo();
            info.path = folder.string();
            info.error = std::string("Error reading mod.json: ") + failure.what();
        }
        if (info.loaded) {
            earlier.append(std::move(content));
            std::cout << "[ModLoader] Loaded mod: " << info.name << " from " << krQuoted(folder.filename())
                      << (info.canonicalProvider ? " (canonical provider)" : "") << '\n';
            ++loaded;
        } else {
            std::cout << "[ModLoader] Failed to load mod at " << krQuoted(folder) << ": " << info.error << '\n';
            ++failed;
        }
        content = std::move(earlier);
        mods.push_back(std::move(info));
    }
    applyMapOverrides();
    logTotals(loaded, failed);
    return true;
}

void KRModLoader::logTotals(int loaded, int failed) const {
    std::cout << "[ModLoader] Loaded " << loaded << " mod(s)";
    if (failed > 0)
        std::cout << " (" << failed << " failed)";
    std::cout << '\n';
    if (loaded > 0)
        std::cout << "[ModLoader] Total mod content: " << content.spawns.size() << " spawns, "
                  << content.spawnGroups.size() << " spawn groups, " << content.licenses.size() << " licenses, "
                  << content.weapons.size() << " weapons, " << content.mapFolders.size() << " map directories\n";
}

KRModInfo KRModLoader::loadMod(const fs::path& modFolder) {
    KRModInfo info;
    info.path = modFolder.string();
    const fs::path descriptor = modFolder / "mod.json";
    std::error_code error;
    if (!fs::exists(fs::status(descriptor, error))) {
        info.error = "Missing mod.json";
        return info;
    }
    std::ifstream file(descriptor, std::ios::binary);
    if (!file) {
        info.error = "Failed to open mod.json";
        return info;
    }
    json document;
    try {
        document = json::parse(file);
    } catch (const json::exception& failure) {
        info.error = std::string("Invalid JSON: ") + failure.what();
        return info;
    }
    if (!document.is_object() || !stringMember(document, "name")) {
        info.error = "Missing required 'name' field";
        return info;
    }
    info.name = document["name"].get<std::string>();
    info.description = stringMember(document, "description").value_or("");
    const std::string type = document.value("type", std::string());
    const auto& vocabulary = KRModTypeVocabulary();
    if (std::find(vocabulary.begin(), vocabulary.end(), type) != vocabulary.end())
        info.type = type;
    if (auto authors = document.find("authors"); authors != document.end() && authors->is_array()) {
        for (const json& pair : *authors) {
            if (pair.is_array() && pair.size() >= 2)
                info.authors.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    info.version = stringMember(document, "version").value_or(stringMember(document, "Version").value_or("1.0.0"));
    const std::string display = stringMember(document, "versionDisplayFormatted").value_or("");
    info.versionDisplay = display.empty() ? "v" + info.version : display;
    if (fs::exists(fs::status(modFolder / "CHANGELOG.md", error))) {
        bool opened = false;
        std::string changelog = readWhole(modFolder / "CHANGELOG.md", opened);
        if (opened) {
            info.changelog = std::move(changelog);
            info.hasChangelog = true;
        }
    }
    info.hasMenu = fs::exists(fs::symlink_status(modFolder / "menu.json", error));
    info.canonicalProvider = isCanonicalProvider(modFolder);
    parseMod(modFolder, document);
    readHeaderFlags(info, document, !type.empty());
    info.loaded = true;
    return info;
}

bool KRModLoader::shipsMaps(const fs::path& modFolder, const std::string& folderName) {
    const fs::path maps = modFolder / "maps";
    std::error_code error;
    if (fs::is_directory(maps, error)) {
        content.mapFolders.push_back(maps.string());
        try {
            for (const auto& entry : fs::recursive_directory_iterator(maps)) {
                if (entry.is_regular_file())
                    return true;
            }
        } catch (const fs::filesystem_error& failure) {
            std::cout << "[ModLoader] Could not read " << krQuoted(maps) << ": " << failure.what() << '\n';
        }
    }
    return std::any_of(content.mapRoots.begin(), content.mapRoots.end(),
                       [&](const ModMapRoot& root) { return root.modFolder == folderName; });
}

void KRModLoader::readHeaderFlags(KRModInfo& info, const json& document, bool declaredType) {
    const std::string folderName = fs::path(info.path).filename().string();
    const bool ships = shipsMaps(info.path, folderName);
    if (info.type == "Full") {
        info.ownLoadMode = true;
    } else if (ships && !declaredType) {
        info.ownLoadMode = true;
        std::cout << "[ModLoader] " << folderName << " ships maps and declares no type, so it is offered as a load mode of its own\n";
    }
    const bool askedAllModeOnly = document.value("allModeOnly", false);
    info.allModeOnly = askedAllModeOnly && !info.ownLoadMode;
    if (info.allModeOnly)
        std::cout << "[ModLoader] " << folderName
                  << " is (All)-only: not offered under Valdrethon 1 or 2, and unlocked there from the start\n";
    else if (askedAllModeOnly)
        std::cout << "[ModLoader] " << folderName << " asked for allModeOnly but is a game of its own; ignoring\n";
}

bool KRModLoader::createMod(const std::string& folderName, const std::string& displayName, const std::string& version,
                            const std::string& description) {
    if (!isPlainComponent(folderName) || displayName.empty()) {
        std::cout << "[ModLoader] Cannot create mod: folder name and display name required\n";
        return false;
    }
    for (const auto& [label, text] : {std::pair{"display name", &displayName}, {"version", &version},
                                      {"description", &description}}) {
        if (!isWritableText(*text)) {
            std::cout << "[ModLoader] Cannot create mod: the " << label << " is not valid UTF-8\n";
            return false;
        }
    }
    const fs::path modsFolder = getModsDirectory();
    std::error_code error;
    if (!fs::exists(modsFolder, error)) {
        fs::create_directories(modsFolder, error);
        if (error) {
            std::cout << "[ModLoader] Failed to create mods directory: " << error.message() << '\n';
            return false;
        }
    }
    const fs::path modFolder = modsFolder / folderName;
    if (fs::exists(fs::symlink_status(modFolder, error))) {
        std::cout << "[ModLoader] Mod folder already exists: " << folderName << '\n';
        return false;
    }
    if (!fs::create_directory(modFolder, error) || error) {
        std::cout << "[ModLoader] Failed to create mod folder: " << (error ? error.message() : "it appeared meanwhile")
                  << '\n';
        return false;
    }
    const std::string shownVersion = version.empty() ? "1.0.0" : version;
    json descriptor = {{"authors", json::array()}, {"name", displayName},     {"spawnGroups", json::array()},
                       {"spawns", json::array()},  {"version", shownVersion}, {"weapons", json::object()}};
    if (!description.empty())
        descriptor["description"] = description;
    std::string problem;
    if (!writeThroughTemporary(modFolder / "mod.json", descriptor.dump(2), problem)) {
        std::cout << "[ModLoader] Failed to create mod.json: " << problem << '\n';
        fs::remove_all(modFolder, error);
        return false;
    }
    const std::string changelog = "# Changelog\n\n## " + shownVersion + "\n- Initial release\n";
    if (!writeThroughTemporary(modFolder / "CHANGELOG.md", changelog, problem))
        std::cout << "[ModLoader] Warning: could not write CHANGELOG.md for the new mod: " << problem << '\n';
    std::cout << "[ModLoader] Created new mod: " << displayName << " at " << krQuoted(modFolder) << '\n';
    return true;
}

bool KRModLoader::saveChangelog(const std::string& modPath, const std::string& changelog) {
    if (modPath.empty()) {
        std::cout << "[ModLoader] Cannot save changelog: no mod path\n";
        return false;
    }
    const fs::path file = fs::path(modPath) / "CHANGELOG.md";
    std::string problem;
    if (!writeThroughTemporary(file, changelog, problem)) {
        std::cout << "[ModLoader] Failed to write CHANGELOG.md: " << krQuoted(file) << " (" << problem << ")\n";
        return false;
    }
    std::cout << "[ModLoader] Saved CHANGELOG.md for mod at: " << krQuoted(modPath) << '\n';
    return true;
}
