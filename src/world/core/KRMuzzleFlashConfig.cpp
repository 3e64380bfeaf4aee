#include "world/core/KRMuzzleFlashConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"

using nlohmann::json;

void KRMuzzleFlashConfig::parse(const json& weapon, KRMuzzleFlashConfig& config)
{
    const KRConfigSection::SwitchOrBlock member = KRConfigSection::switchOrBlock(weapon, "muzzleFlash");
    if (!member.present) return;
    config.present = true;
    if (member.enabled) {
        config.enabled = *member.enabled;
        return;
    }
    const json& block = *member.block;
    if (auto e = block.find("enabled"); e != block.end() && e->is_boolean()) config.enabled = e->get<bool>();
    if (auto c = block.find("color"); c != block.end() && c->is_array() && c->size() >= 3)
        config.color = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>()};
    config.intensity = std::max(0.0f, block.value("intensity", config.intensity));
    config.range = std::max(0.0f, block.value("range", config.range));
    config.duration = std::max(0.0f, block.value("duration", config.duration));
}

json KRMuzzleFlashConfig::serialize(const KRMuzzleFlashConfig& config)
{
    json out;
    if (config.enabled) out["enabled"] = *config.enabled;
    out["color"] = {config.color.x, config.color.y, config.color.z};
    out["intensity"] = config.intensity;
    out["range"] = config.range;
    out["duration"] = config.duration;
    return out;
}
