#include "resources/PathResolver.h"

#include "platform/KRPathUtilities.h"
#include "resources/KRCanonicalContent.h"
#include "resources/KRResourceId.h"

namespace fs = std::filesystem;

namespace {

std::string canonicalText(const fs::path& path) {
    auto canonical = PathResolver::weaklyCanonical(path);
    return canonical ? canonical->string() : std::string();
}

} // namespace

PathResolver::PathResolver(std::string baseFolder)
    : base(std::move(baseFolder)) {
    baseCanonical = canonicalText(base);
    userData = KRPathUtilities::getUserDataDirectory().string();
    if (!userData.empty()) {
        userCanonical = canonicalText(userData);
        modsCanonical = canonicalText(fs::path(userData) / "mods");
    }
    baseLexical = lexicalRoot(base);
    if (!userData.empty()) {
        userLexical = lexicalRoot(userData);
        modsLexical = lexicalRoot(fs::path(userData) / "mods");
    }
}

std::string PathResolver::lexicalRoot(const fs::path& path) {
    if (path.empty())
        return {};
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        return {};
    fs::path normal = absolute.lexically_normal();
    if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal.string();
}

std::optional<fs::path> PathResolver::weaklyCanonical(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        return std::nullopt;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error)
        return std::nullopt;
    return canonical;
}

bool PathResolver::exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::status(path, error));
}

bool PathResolver::startsWith(const fs::path& path, const fs::path& root) {
    if (root.empty())
        return false;
    auto element = path.begin();
    for (const fs::path& rootElement : root) {
        if (element == path.end() || *element != rootElement)
            return false;
        ++element;
    }
    return true;
}

fs::path PathResolver::stripPrefix(const fs::path& path, const fs::path& root) {
    const auto skip = std::distance(root.begin(), root.end());
    fs::path rest;
    std::ptrdiff_t position = 0;
    for (const fs::path& element : path) {
        if (position++ >= skip)
            rest /= element;
    }
    return rest;
}

bool PathResolver::underRoots(const fs::path& path, const fs::path& gameRoot, const fs::path& modsRoot,
                              const fs::path& userRoot, std::string& portableOut) {
    auto restUnder = [&](const fs::path& root) -> std::string {
        if (!startsWith(path, root))
            return {};
        return stripPrefix(path, root).generic_string();
    };
    std::string portable;
    if (std::string rest = restUnder(gameRoot); !rest.empty())
        portable = rest;
    else if (std::string rest = restUnder(modsRoot); !rest.empty())
        portable = "mods/" + rest;
    else if (std::string rest = restUnder(userRoot); !rest.empty())
        portable = rest;
    else
        return false;
    portableOut = KRResourceId::normalizeSlashes(portable);
    return true;
}

std::string PathResolver::makePortable(const fs::path& localPath) const {
    std::string portable;
    if (underRoots(lexicalRoot(localPath), baseLexical, modsLexical, userLexical, portable))
        return portable;
    fs::path canonical = weaklyCanonical(localPath).value_or(localPath);
    if (underRoots(canonical, baseCanonical, modsCanonical, userCanonical, portable))
        return portable;
    return KRResourceId::normalizeSlashes(canonical.string());
}

std::string PathResolver::makePortable(const std::string& localPath) const {
    return makePortable(fs::path(localPath));
}

std::string PathResolver::resolve(const std::string& portablePath) const {
    const std::string text = KRResourceId::normalizeSlashes(portablePath);
    if (fs::path(text).has_root_directory())
        return text;
    static const char* const userPrefixes[] = {"mods/", "maps/", "models/", "audio/", "images/"};
    const bool userTree = std::any_of(std::begin(userPrefixes), std::end(userPrefixes),
                                      [&](const char* prefix) { return text.starts_with(prefix); });
    if (userTree && !userData.empty()) {
        fs::path candidate = fs::path(userData) / text;
        if (exists(candidate) || exists(candidate.parent_path()))
            return candidate.string();
    }
    return KRCanonicalContent::instance().resolveBaseAsset(base, text);
}

std::string PathResolver::modsPath() const {
    return (fs::path(userData) / "mods").string();
}

std::string PathResolver::bundleContentPath() const {
    return (fs::path(userData) / "bundle_content").string();
}

bool PathResolver::isSafeRelativeSubpath(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "empty path";
        return false;
    }
    if (path.find('\0') != std::string::npos) {
        reason = "NUL character";
        return false;
    }
    if (path[0] == '/' || path[0] == '\\') {
        reason = "absolute path";
        return false;
    }
    if (path.size() >= 2 && path[1] == ':') {
        reason = "drive-qualified path";
        return false;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        if (path.compare(start, stop - start, "..") == 0) {
            reason = "path traversal";
            return false;
        }
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}
