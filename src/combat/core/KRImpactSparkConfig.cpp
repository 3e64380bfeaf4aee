#include "combat/core/KRImpactSparkConfig.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"

using nlohmann::json;

namespace {

void readAtLeastZero(const json& block, const char* key, float& field)
{
    auto it = block.find(key);
    if (it != block.end() && it->is_number()) field = std::max(0.0f, it->get<float>());
}

} // namespace

void KRImpactSparkConfig::parse(const json& weapon, KRImpactSparkConfig& config)
{
    const KRConfigSection::SwitchOrBlock member = KRConfigSection::switchOrBlock(weapon, "sparks");
    if (!member.present) return;
    config.present = true;
    if (member.enabled) {
        config.enabled = *member.enabled;
        return;
    }
    const json& block = *member.block;
    if (auto e = block.find("enabled"); e != block.end() && e->is_boolean()) config.enabled = e->get<bool>();
    if (auto c = block.find("color"); c != block.end() && c->is_array() && c->size() >= 3 &&
        (*c)[0].is_number() && (*c)[1].is_number() && (*c)[2].is_number())
        config.color = {(*c)[0].get<float>(), (*c)[1].get<float>(), (*c)[2].get<float>()};
    readAtLeastZero(block, "intensity", config.intensity);
    readAtLeastZero(block, "referenceDamage", config.referenceDamage);
    readAtLeastZero(block, "lifetime", config.lifetime);
    readAtLeastZero(block, "lightIntensity", config.lightIntensity);
    readAtLeastZero(block, "lightRange", config.lightRange);
    if (auto n = block.find("count"); n != block.end() && n->is_number())
        config.count = static_cast<std::int32_t>(std::clamp(n->get<double>(), 0.0, 2147483647.0));
    if (auto l = block.find("light"); l != block.end() && l->is_boolean()) config.light = l->get<bool>();
}

json KRImpactSparkConfig::serialize(const KRImpactSparkConfig& config)
{
    json out;
    if (config.enabled) out["enabled"] = *config.enabled;
    out["color"] = {config.color.x, config.color.y, config.color.z};
    out["intensity"] = config.intensity;
    out["count"] = config.count;
    out["referenceDamage"] = config.referenceDamage;
    out["lifetime"] = config.lifetime;
    out["light"] = config.light;
    out["lightIntensity"] = config.lightIntensity;
    out["lightRange"] = config.lightRange;
    return out;
}

float KRImpactSparkConfig::scaleFor(float damage) const
{
    if (damage <= 0.0f || referenceDamage <= 0.0f) return 1.0f;
    return std::clamp(damage / referenceDamage, 0.25f, 4.0f);
}

std::int32_t KRImpactSparkConfig::countFor(float damage) const
{
    return static_cast<std::int32_t>(std::lround(std::max(intensity, 0.0f) * static_cast<float>(count) * scaleFor(damage)));
}

float KRImpactSparkConfig::lightIntensityFor(float damage) const
{
    return lightIntensity * std::max(intensity, 0.0f) * scaleFor(damage);
}
