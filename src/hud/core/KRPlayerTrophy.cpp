#include "hud/core/KRPlayerProfile.h"

#include <algorithm>

#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

namespace {

// The resolved path when something exists there.
std::string existing(const std::string& path) { return !path.empty() && PathResolver::exists(path) ? path : std::string(); }

// A stored path from another machine or an older layout, found again by its part that begins at a
// known top folder of the game data.
std::string fromKnownFolder(const std::string& modelPath, const PathResolver& resolver)
{
    std::string path = modelPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    for (const char* marker : {"/game/", "/MENU/", "/mods/"}) {
        const std::size_t at = path.find(marker);
        if (at == std::string::npos)
            continue;
        if (std::string found = existing(resolver.resolve(path.substr(at + 1))); !found.empty())
            return found;
    }
    for (const char* top : {"game/", "MENU/", "mods/"}) {
        if (path.rfind(top, 0) == 0)
            return existing(resolver.resolve(path));
    }
    return {};
}

} // namespace

std::string KRPlayerTrophy::resolveModelPath(const std::filesystem::path& dataRoot,
                                             const std::function<std::string(const std::string&)>& spawnModelLookup) const
{
    const PathResolver resolver(dataRoot.string());
    const auto resolveId = [&resolver](const std::string& text) {
        return existing(KRResourceId::parse(text).resolve(resolver, KRResourceId::Origin::Local));
    };
    if (!modelRef.empty()) {
        if (std::string found = resolveId(modelRef); !found.empty())
            return found;
    }
    if (!modelPath.empty()) {
        if (PathResolver::exists(modelPath))
            return modelPath;
        if (std::string found = resolveId(resolver.makePortable(modelPath)); !found.empty())
            return found;
        if (std::string found = fromKnownFolder(modelPath, resolver); !found.empty())
            return found;
    }
    if (spawnModelLookup && !spawnId.empty()) {
        if (std::string found = existing(spawnModelLookup(spawnId)); !found.empty())
            return found;
    }
    return modelPath;
}
