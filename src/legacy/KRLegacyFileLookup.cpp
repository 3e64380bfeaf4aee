#include "legacy/KRLegacyFileLookup.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool equalIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of folder whose name equals name ignoring case; empty when none.
fs::path matchInFolder(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    const fs::path start = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(start, error), end; !error && it != end; it.increment(error)) {
        if (equalIgnoringCase(it->path().filename().string(), name)) {
            return folder / it->path().filename();
        }
    }
    return {};
}

} // namespace

fs::path KRLegacyFileLookup::find(const fs::path& path)
{
    std::error_code error;
    if (path.empty() || fs::exists(path, error)) {
        return path;
    }
    fs::path resolved = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const fs::path exact = resolved / part;
        if (part == "." || part == ".." || fs::exists(exact, error)) {
            resolved = exact;
            continue;
        }
        const fs::path match = matchInFolder(resolved, part.string());
        if (match.empty()) {
            return path;
        }
        resolved = match;
    }
    return resolved;
}

bool KRLegacyFileLookup::exists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(find(path), error);
}
