#include "resources/KRCanonicalContent.h"

#include "platform/KRPathUtilities.h"
#include "resources/KRPathText.h"
#include "resources/PathResolver.h"

#include <iostream>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The members of an optional array; empty when absent or of another type.
const json& arrayMember(const json& object, const char* key) {
    static const json empty = json::array();
    auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : empty;
}

KRCanonicalContent::FileEntry readFileEntry(const json& element) {
    KRCanonicalContent::FileEntry entry;
    entry.src = element.value("src", std::string());
    entry.dest = element.value("dest", entry.src);
    entry.size = element.value("size", std::uint64_t(0));
    entry.sha256 = element.value("sha256", std::string());
    entry.required = element.value("required", true);
    for (const json& canonical : arrayMember(element, "canonical")) {
        if (canonical.is_string())
            entry.canonical.push_back(canonical.get<std::string>());
    }
    return entry;
}

// A manifest may come from a mod: each path it names must stay inside the folder it is taken
// from. False, with a log line naming the manifest's list and field, when it would not.
bool staysInside(const fs::path& manifestPath, const char* list, const char* field, const std::string& path) {
    std::string reason;
    if (PathResolver::isSafeRelativeSubpath(path, reason))
        return true;
    std::cout << "[Canonical] Refused a \"" << list << "\" entry of " << krQuoted(manifestPath) << ": \"" << field
              << "\" " << krQuoted(path) << " is not a path inside its folder (" << reason << ")\n";
    return false;
}

// A modId names one folder of its own under the mods folder; false with the reason otherwise.
bool isFolderName(const std::string& modId, std::string& reason) {
    if (!PathResolver::isSafeRelativeSubpath(modId, reason))
        return false;
    if (modId == "." || modId.find_first_of("/\\") != std::string::npos) {
        reason = "not a single folder";
        return false;
    }
    return true;
}

template <typename Pair>
void readPairs(const json& manifest, const fs::path& manifestPath, const char* key, std::vector<Pair>& out) {
    for (const json& element : arrayMember(manifest, key)) {
        Pair pair{element.value("from", std::string()), element.value("to", std::string())};
        if (pair.from.empty() || pair.to.empty())
            continue;
        if (staysInside(manifestPath, key, "from", pair.from) && staysInside(manifestPath, key, "to", pair.to))
            out.push_back(std::move(pair));
    }
}

// Logs each redirected key once per process.
bool firstRedirectOf(const std::string& key) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard lock(mutex);
    return logged.insert(key).second;
}

} // namespace

fs::path KRCanonicalContent::Provider::modDir() const {
    return KRPathUtilities::getUserDataDirectory() / "mods" / modId;
}

KRCanonicalContent& KRCanonicalContent::instance() {
    static KRCanonicalContent registry;
    return registry;
}

bool KRCanonicalContent::load(const fs::path& baseFolder) {
    m_providers.clear();
    m_root = baseFolder;
    const fs::path canonicalFolder = baseFolder / "canonical";
    std::error_code error;
    if (!fs::is_directory(canonicalFolder, error)) {
        std::cout << "[Canonical] No canonical/ directory under " << krQuoted(baseFolder) << '\n';
        return false;
    }
    std::vector<fs::path> manifests;
    for (fs::directory_iterator entry(canonicalFolder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        if (entry->is_directory(typeError) && PathResolver::exists(entry->path() / "manifest.json"))
            manifests.push_back(entry->path() / "manifest.json");
    }
    std::sort(manifests.begin(), manifests.end());
    for (const fs::path& manifest : manifests) {
        Provider provider;
        if (loadManifest(manifest, provider))
            m_providers.push_back(std::move(provider));
    }
    std::stable_partition(m_providers.begin(), m_providers.end(), [](const Provider& p) { return p.required; });
    for (const Provider& provider : m_providers) {
        std::cout << "[Canonical] Provider " << provider.modId << " v" << provider.version
                  << (provider.required ? " (required)" : " (optional)") << ": " << provider.files.size()
                  << " files, " << provider.aliases.size() << " aliases\n";
    }
    if (m_providers.empty())
        std::cout << "[Canonical] No manifest.json under " << krQuoted(canonicalFolder) << '\n';
    return !m_providers.empty();
}

bool KRCanonicalContent::loadManifest(const fs::path& manifestPath, Provider& provider) {
    std::ifstream file(manifestPath, std::ios::binary);
    if (!file) {
        std::cout << "[Canonical] Cannot open " << krQuoted(manifestPath) << '\n';
        return false;
    }
    try {
        return readManifest(manifestPath, provider);
    } catch (const json::exception& error) {
        // Syntax errors and members of the wrong type refuse this manifest only.
        std::cout << "[Canonical] Bad manifest " << krQuoted(manifestPath) << ": " << error.what() << '\n';
        return false;
    }
}

bool KRCanonicalContent::readManifest(const fs::path& manifestPath, Provider& provider) const {
    std::ifstream file(manifestPath, std::ios::binary);
    const json manifest = json::parse(file);
    provider.modId = manifest.value("modId", std::string());
    if (provider.modId.empty()) {
        std::cout << "[Canonical] Manifest has no modId: " << krQuoted(manifestPath) << '\n';
        return false;
    }
    if (std::string reason; !isFolderName(provider.modId, reason)) {
        std::cout << "[Canonical] Refused manifest " << krQuoted(manifestPath) << ": modId " << krQuoted(provider.modId)
                  << " is not a folder name (" << reason << ")\n";
        return false;
    }
    provider.name = manifest.value("name", provider.modId);
    provider.version = manifest.value("version", std::string());
    provider.description = manifest.value("description", std::string());
    provider.required = manifest.value("required", true);
    provider.dir = manifestPath.parent_path();
    for (const json& element : arrayMember(manifest, "files")) {
        if (!element.is_object())
            throw json::type_error::create(302, "a \"files\" element is not an object", &element);
        FileEntry entry = readFileEntry(element);
        if (entry.src.empty() || !staysInside(manifestPath, "files", "src", entry.src) ||
            !staysInside(manifestPath, "files", "dest", entry.dest))
            continue;
        for (const std::string& canonical : entry.canonical)
            provider.aliases[normalizeKey(canonical)] = entry.dest;
        if (!entry.canonical.empty()) {
            auto chosen = std::find_if(entry.canonical.begin(), entry.canonical.end(),
                                       [](const std::string& c) { return c.starts_with("game/"); });
            provider.canonicalByDest[normalizeKey(entry.dest)] =
                chosen != entry.canonical.end() ? *chosen : entry.canonical.front();
        }
        provider.files.push_back(std::move(entry));
    }
    readPairs(manifest, manifestPath, "sidecars", provider.sidecars);
    readPairs(manifest, manifestPath, "copies", provider.copies);
    return true;
}

std::string KRCanonicalContent::normalizeKey(const std::string& path) {
    std::string key = path;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    std::size_t start = 0;
    while (key.compare(start, 2, "./") == 0)
        start += 2;
    return key.substr(start);
}

const KRCanonicalContent::Provider* KRCanonicalContent::provider(const std::string& modId) const {
    auto found = std::find_if(m_providers.begin(), m_providers.end(),
                              [&](const Provider& p) { return p.modId == modId; });
    return found != m_providers.end() ? &*found : nullptr;
}

bool KRCanonicalContent::isProvider(const std::string& modId) const {
    return provider(modId) != nullptr;
}

std::optional<fs::path> KRCanonicalContent::redirect(const std::string& basePath) const {
    const std::string key = normalizeKey(basePath);
    std::optional<fs::path> firstCandidate;
    for (const Provider& provider : m_providers) {
        auto alias = provider.aliases.find(key);
        if (alias == provider.aliases.end())
            continue;
        fs::path candidate = provider.modDir() / alias->second;
        if (PathResolver::exists(candidate))
            return candidate;
        if (!firstCandidate)
            firstCandidate = candidate;
    }
    return firstCandidate;
}

std::string KRCanonicalContent::resolveBaseAsset(const fs::path& baseFolder, const std::string& basePath) const {
    if (fs::path(basePath).has_root_directory())
        return basePath;
    const fs::path inBase = baseFolder / basePath;
    if (PathResolver::exists(inBase))
        return inBase.string();
    if (auto copy = redirect(basePath); copy && PathResolver::exists(*copy)) {
        if (firstRedirectOf(normalizeKey(basePath)))
            std::cout << "[Canonical] " << basePath << " -> " << copy->string() << '\n';
        return copy->string();
    }
    return inBase.string();
}

std::string KRCanonicalContent::providerFor(const std::string& basePath) const {
    std::string_view text = basePath;
    if (text.starts_with("base://"))
        text.remove_prefix(7);
    const std::string key = normalizeKey(std::string(text));
    for (const Provider& provider : m_providers) {
        if (provider.aliases.count(key))
            return provider.modId;
    }
    return {};
}

const KRCanonicalContent::Provider* KRCanonicalContent::providerContaining(const fs::path& canonicalPath) const {
    for (const Provider& provider : m_providers) {
        auto folder = PathResolver::weaklyCanonical(provider.modDir());
        if (folder && PathResolver::startsWith(canonicalPath, *folder))
            return &provider;
    }
    return nullptr;
}

bool KRCanonicalContent::isInsideProvider(const fs::path& localPath) const {
    if (m_providers.empty())
        return false;
    auto canonical = PathResolver::weaklyCanonical(localPath);
    return canonical && providerContaining(*canonical) != nullptr;
}

std::optional<std::string> KRCanonicalContent::canonicalFor(const fs::path& localPath) const {
    auto canonical = PathResolver::weaklyCanonical(localPath);
    if (!canonical)
        return std::nullopt;
    const Provider* owner = providerContaining(*canonical);
    if (!owner)
        return std::nullopt;
    auto folder = PathResolver::weaklyCanonical(owner->modDir());
    if (!folder)
        return std::nullopt;
    const fs::path relative = canonical->lexically_relative(*folder);
    if (relative.empty())
        return std::nullopt;
    auto found = owner->canonicalByDest.find(normalizeKey(relative.generic_string()));
    if (found == owner->canonicalByDest.end())
        return std::nullopt;
    return found->second;
}

KRCanonicalContent::Status KRCanonicalContent::status(const Provider& provider) const {
    Status result;
    result.modId = provider.modId;
    result.name = provider.name;
    result.required = provider.required;
    const fs::path modDir = provider.modDir();
    result.installed = PathResolver::exists(modDir / "mod.json");
    if (PathResolver::exists(modDir / "installed.json")) {
        try {
            std::ifstream file(modDir / "installed.json", std::ios::binary);
            result.installedVersion = json::parse(file).value("manifestVersion", std::string());
        } catch (const json::exception&) {
            result.installedVersion.clear();
        }
    }
    for (const FileEntry& entry : provider.files) {
        if (entry.required && !PathResolver::exists(modDir / entry.dest))
            result.missing.push_back(entry.dest);
    }
    result.complete = result.missing.empty();
    return result;
}

std::vector<KRCanonicalContent::Status> KRCanonicalContent::statuses() const {
    std::vector<Status> result;
    for (const Provider& provider : m_providers)
        result.push_back(status(provider));
    return result;
}

std::vector<KRCanonicalContent::Status> KRCanonicalContent::missingRequired() const {
    std::vector<Status> result;
    for (const Provider& provider : m_providers) {
        if (!provider.required)
            continue;
        Status providerStatus = status(provider);
        if (!providerStatus.installed || !providerStatus.complete)
            result.push_back(std::move(providerStatus));
    }
    return result;
}

int KRCanonicalContent::refreshInstalled(const fs::path& baseFolder) const {
    int copied = 0;
    for (const Provider& provider : m_providers) {
        const fs::path modDir = provider.modDir();
        if (!PathResolver::exists(modDir / "mod.json"))
            continue;
        for (const char* name : {"mod.json", "menu.json", "CHANGELOG.md"})
            copied += refreshFile(provider, provider.dir / name, modDir / name, name);
        std::error_code error;
        const fs::path scripts = provider.dir / "scripts";
        if (fs::is_directory(scripts, error)) {
            // An entry that cannot be read ends the listing; what was listed so far is refreshed.
            for (fs::directory_iterator entry(scripts, error), end; !error && entry != end; entry.increment(error)) {
                std::error_code typeError;
                const fs::path file = entry->path();
                if (entry->is_regular_file(typeError) && file.extension() == ".lua")
                    copied += refreshFile(provider, file, modDir / "scripts" / file.filename(),
                                          "scripts/" + file.filename().string());
            }
        }
        for (const Sidecar& sidecar : provider.sidecars)
            copied += refreshFile(provider, baseFolder / sidecar.from, modDir / sidecar.to, sidecar.to);
    }
    return copied;
}

bool KRCanonicalContent::refreshFile(const Provider& provider, const fs::path& source, const fs::path& destination,
                                     const std::string& label) const {
    if (!PathResolver::exists(source))
        return false;
    if (KRPathUtilities::filesHaveSameBytes(source, destination))
        return false;
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (!error)
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::cout << "[Canonical] Could not refresh " << label << " for " << provider.modId << ": " << error.message()
                  << '\n';
        return false;
    }
    std::cout << "[Canonical] Refreshed " << provider.modId << "/" << destination.filename().string()
              << " from this build\n";
    return true;
}
