#include "player/core/NetworkAvatarAnimations.h"

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"

void parseAvatarAnimations(const nlohmann::json& value, NetworkAvatarAnimations& animations, const std::string& path)
{
    if (!value.is_object()) return;
    const KRConfigSection section(value, path);
    animations.forEachRole([&](const char* key, std::string& clip) { section.read(key, clip); });
}

nlohmann::json avatarAnimationsToJson(const NetworkAvatarAnimations& animations)
{
    nlohmann::json out = nlohmann::json::object();
    animations.forEachRole([&](const char* key, const std::string& clip) { out[key] = clip; });
    return out;
}
