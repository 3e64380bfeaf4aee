#include "resources/KRResourceId.h"

#include "resources/KRCanonicalContent.h"
#include "resources/PathResolver.h"

#include <iostream>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Splits "ns/path" at its first slash; nothing when there is no slash.
std::optional<std::pair<std::string, std::string>> splitAtFirstSlash(const std::string& rest) {
    const auto slash = rest.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    return std::make_pair(rest.substr(0, slash), rest.substr(slash + 1));
}

bool isAbsolutePath(const std::string& text) {
    return fs::path(text).has_root_directory();
}

// Logs each id once per process when it is refused for leading out through a link.
bool firstRefusalOf(const std::string& idText) {
    static std::mutex mutex;
    static std::set<std::string> refused;
    std::lock_guard lock(mutex);
    return refused.insert(idText).second;
}

// Text for other players: a base id travels as its bare path.
std::string wireText(const KRResourceId& id) {
    if (id.empty())
        return {};
    return id.scope == KRResourceId::Scope::Base ? id.path : id.serialize();
}

} // namespace

KRResourceId::KRResourceId(Scope scopeValue, std::string nsValue, const std::string& pathValue)
    : scope(scopeValue), ns(std::move(nsValue)), path(normalizeSlashes(pathValue)) {}

KRResourceId KRResourceId::fromBase(const std::string& pathValue) {
    return KRResourceId(Scope::Base, {}, pathValue);
}

KRResourceId KRResourceId::fromBundle(const std::string& bundleId, const std::string& pathValue) {
    return KRResourceId(Scope::Bundle, bundleId, pathValue);
}

KRResourceId KRResourceId::fromMod(const std::string& nsValue, const std::string& pathValue) {
    return KRResourceId(Scope::Mod, nsValue, pathValue);
}

std::string KRResourceId::normalizeSlashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

KRResourceId KRResourceId::parse(const std::string& text) {
    const std::string normal = normalizeSlashes(text);
    auto scoped = [&](Scope scopeValue, std::size_t prefixLength, const char* malformedMessage) {
        if (auto parts = splitAtFirstSlash(normal.substr(prefixLength)))
            return KRResourceId(scopeValue, parts->first, parts->second);
        std::cout << malformedMessage << text << '\n';
        return KRResourceId();
    };
    if (normal.starts_with("base://"))
        return fromBase(normal.substr(7));
    if (normal.starts_with("bundle://"))
        return scoped(Scope::Bundle, 9, "[KRResourceId] Malformed bundle URI (no path after bundle ID): ");
    if (normal.starts_with("mod://"))
        return scoped(Scope::Mod, 6, "[KRResourceId] Malformed mod URI (no path after namespace): ");
    if (normal.starts_with("mods/")) {
        if (auto parts = splitAtFirstSlash(normal.substr(5)))
            return fromMod(parts->first, parts->second);
    }
    return fromBase(normal);
}

std::string KRResourceId::serialize() const {
    if (path.empty())
        return {};
    switch (scope) {
    case Scope::Base: return "base://" + path;
    case Scope::Bundle: return "bundle://" + ns + "/" + path;
    case Scope::Mod: return "mod://" + ns + "/" + path;
    }
    return {};
}

bool KRResourceId::staysInside(const std::string& relativePath) {
    if (relativePath.empty())
        return true;
    if (relativePath[0] == '/' || relativePath[0] == '\\')
        return false;
    if (fs::path(relativePath).has_root_directory())
        return false;
    if (relativePath.size() >= 2 && relativePath[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        const std::size_t end = relativePath.find_first_of("/\\", start);
        const std::size_t stop = end == std::string::npos ? relativePath.size() : end;
        if (relativePath.compare(start, stop - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

KRResourceId KRResourceId::fromAbsolutePath(const std::string& absolutePath, const PathResolver& resolver,
                                             const std::string& sessionBundleId) {
    if (auto canonical = KRCanonicalContent::instance().canonicalFor(absolutePath))
        return fromBase(*canonical);
    const std::string portable = resolver.makePortable(absolutePath);
    if (portable.starts_with("bundle_content/")) {
        const std::string rest = portable.substr(15);
        const auto slash = rest.find('/');
        if (slash != std::string::npos && slash >= 1 && slash + 1 < rest.size())
            return fromBundle(rest.substr(0, slash), rest.substr(slash + 1));
    }
    if (portable.starts_with("mods/")) {
        if (auto parts = splitAtFirstSlash(portable.substr(5))) {
            if (!sessionBundleId.empty())
                return fromBundle(sessionBundleId, portable);
            return fromMod(parts->first, parts->second);
        }
    }
    if (staysInside(portable))
        return fromBase(portable);
    std::cout << "[ResourceId] Not naming " << absolutePath
              << " to other players: it is under neither the game, the mods nor a bundle\n";
    return {};
}

std::string KRResourceId::portableFor(const std::string& text, const PathResolver& resolver) {
    if (text.empty())
        return {};
    if (isAbsolutePath(text))
        return wireText(fromAbsolutePath(text, resolver, {}));
    const KRResourceId id = parse(text);
    return id.empty() ? text : wireText(id);
}

std::string KRResourceId::localFor(const std::string& text, const PathResolver& resolver) {
    if (text.empty())
        return {};
    if (isAbsolutePath(text) || !staysInside(text)) {
        std::cout << "[ResourceId] Refusing " << text << " from another machine: it is not a path inside the game\n";
        return {};
    }
    return parse(text).resolve(resolver, Origin::Remote);
}

std::string KRResourceId::resolveIn(const PathResolver& resolver) const {
    switch (scope) {
    case Scope::Mod:
        return (fs::path(resolver.modsPath()) / ns / path).string();
    case Scope::Bundle: {
        fs::path inBundle = fs::path(resolver.bundleContentPath()) / ns / path;
        if (!PathResolver::exists(inBundle) && path.starts_with("mods/")) {
            fs::path installed = fs::path(resolver.userDataFolder()) / path;
            if (PathResolver::exists(installed))
                return installed.string();
        }
        return inBundle.string();
    }
    case Scope::Base:
        return KRCanonicalContent::instance().resolveBaseAsset(resolver.baseFolder(), path);
    }
    return {};
}

std::string KRResourceId::resolve(const PathResolver& resolver, Origin origin) const {
    if (!staysInside(ns) || !staysInside(path)) {
        std::cout << "[ResourceId] Refusing to resolve '" << ns << "/" << path
                  << "': the path climbs out of its directory\n";
        return {};
    }
    std::string local = resolveIn(resolver);
    if (origin == Origin::Local || local.empty())
        return local;
    if (insideAllowedRoots(resolver, local))
        return local;
    const std::string idText = serialize();
    if (firstRefusalOf(idText))
        std::cout << "[ResourceId] Refusing " << idText << " from another machine: it leads out of the game's folders, to "
                  << local << " (a link inside them)\n";
    return {};
}

bool KRResourceId::insideAllowedRoots(const PathResolver& resolver, const std::string& local) const {
    std::vector<std::string> roots;
    switch (scope) {
    case Scope::Mod: roots = {resolver.modsPath()}; break;
    case Scope::Bundle: roots = {resolver.bundleContentPath(), resolver.modsPath()}; break;
    case Scope::Base: roots = {resolver.baseFolder(), resolver.modsPath()}; break;
    }
    for (const std::string& root : roots) {
        if (root.empty())
            continue;
        auto canonicalLocal = PathResolver::weaklyCanonical(local);
        auto canonicalRoot = PathResolver::weaklyCanonical(root);
        if (!canonicalLocal || !canonicalRoot)
            continue;
        if (PathResolver::startsWith(*canonicalLocal, *canonicalRoot))
            return true;
    }
    return false;
}

std::optional<std::string> KRResourceId::resolveChecked(const PathResolver& resolver, Origin origin) const {
    std::string local = resolve(resolver, origin);
    if (!PathResolver::exists(local))
        return std::nullopt;
    return local;
}

std::string KRResourceId::describeMissing(const PathResolver& resolver) const {
    const std::string idText = serialize();
    if (idText.empty())
        return "(unnamed resource)";
    const std::string local = resolve(resolver, Origin::Remote);
    return local.empty() ? idText : idText + " (" + local + ")";
}

std::string KRResourceId::describeMissing(const std::string& text, const PathResolver& resolver) {
    const KRResourceId id = parse(text);
    if (!id.empty())
        return id.describeMissing(resolver);
    return text.empty() ? "(unnamed resource)" : text;
}

bool KRResourceId::operator==(const KRResourceId& other) const {
    return scope == other.scope && ns == other.ns && path == other.path;
}

bool KRResourceId::operator<(const KRResourceId& other) const {
    return std::tie(scope, ns, path) < std::tie(other.scope, other.ns, other.path);
}
