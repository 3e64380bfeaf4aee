#include "combat/core/KRPelletCloudConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

void KRPelletCloudConfig::parse(const json& projectiles, KRPelletCloudConfig& config)
{
    if (!projectiles.is_object()) return;
    auto it = projectiles.find("cloud");
    if (it == projectiles.end() || !it->is_object()) return;
    const json& cloud = *it;
    if (auto p = cloud.find("pellets"); p != cloud.end() && p->is_number())
        config.pellets = static_cast<std::int32_t>(std::clamp(p->get<double>(), 0.0, 2147483647.0));
    if (auto r = cloud.find("radius"); r != cloud.end() && r->is_number())
        config.radius = std::max(0.0f, r->get<float>());
    if (auto f = cloud.find("rangeFalloff"); f != cloud.end() && f->is_number())
        config.rangeFalloff = std::clamp(f->get<float>(), 0.0f, 1.0f);
}
