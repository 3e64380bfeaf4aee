#include "config/KRIntroLayers.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

json KRIntroLayers::resolve(const json& base, const json& firstOverlay, const json& secondOverlay)
{
    json result = base.is_object() ? base : json::object();
    for (const json* overlay : {&firstOverlay, &secondOverlay}) {
        if (!overlay->is_object() || overlay->empty()) continue;
        json layer = *overlay;
        layer.erase("groups");
        if (layer.contains("keyframes") && !layer.contains("duration")) result.erase("duration");
        result.merge_patch(layer);
    }
    const auto enabled = result.find("enabled");
    const bool on = enabled == result.end() || *enabled == json(true);
    const auto keyframes = result.find("keyframes");
    if (on && keyframes != result.end() && keyframes->is_array() && !keyframes->empty()) return result;
    return json();
}
