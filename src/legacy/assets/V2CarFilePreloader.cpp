#include "legacy/assets/V2CarFilePreloader.h"

#include "legacy/assets/V2CarFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace {

bool noOverrides(const KRPathUtilities::SidecarOverrides& o)
{
    return o.hd.empty() && o.normal.empty() && o.material.empty() && o.height.empty() && o.response.empty() &&
           o.responseConfig.empty();
}

std::string cacheKey(const std::string& path, bool pixelPerfect, const KRPathUtilities::SidecarOverrides& o)
{
    std::string key = path + (pixelPerfect ? "_pixelperfect" : "_linear");
    if (!noOverrides(o)) {
        key += "_hdmat:" + o.hd + "|" + o.normal + "|" + o.material + "|" + o.height + "|" + o.response + "|" + o.responseConfig;
    }
    return key;
}

} // namespace

V2CarFilePreloader::V2CarFilePreloader(const std::map<std::string, KRPathUtilities::SidecarOverrides>& defaults)
{
    for (const auto& [path, overrides] : defaults) {
        defaultOverrides[modelKey(path)] = overrides;
    }
}

V2CarFilePreloader::~V2CarFilePreloader() = default;

std::string V2CarFilePreloader::modelKey(const std::string& path)
{
    std::string key = std::filesystem::path(path).lexically_normal().string();
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

std::shared_ptr<V2CarFile> V2CarFilePreloader::fetch(const std::string& path, bool pixelPerfect,
                                                     const KRPathUtilities::SidecarOverrides& requested)
{
    KRPathUtilities::SidecarOverrides overrides = requested;
    if (noOverrides(overrides) && !defaultOverrides.empty()) {
        const auto found = defaultOverrides.find(modelKey(path));
        if (found != defaultOverrides.end()) {
            overrides = found->second;
        }
    }
    const std::string key = cacheKey(path, pixelPerfect, overrides);
    if (const auto cached = cache.find(key); cached != cache.end()) {
        return cached->second;
    }
    std::shared_ptr<V2CarFile> model;
    try {
        model = std::make_shared<V2CarFile>(path, pixelPerfect, overrides);
    } catch (const std::exception& failure) {
        std::cout << "[CarFilePreloader] Failed to load CAR file '" << path << "': " << failure.what() << " - skipping this model"
                  << std::endl;
    } catch (...) {
        std::cout << "[CarFilePreloader] Failed to load CAR file '" << path << "': unknown error - skipping this model" << std::endl;
    }
    cache[key] = model;
    return model;
}
