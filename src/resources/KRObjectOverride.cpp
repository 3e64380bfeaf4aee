#include "resources/KRObjectOverride.h"

#include <cstdio>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

std::string fixed(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

const char* onOff(std::int32_t state)
{
    return state ? "on" : "off";
}

void readTriState(const json& value, const char* key, std::int32_t& state)
{
    auto it = value.find(key);
    if (it != value.end() && it->is_boolean()) state = it->get<bool>() ? 1 : 0;
}

} // namespace

bool KRObjectOverride::parse(const json& value, KRObjectOverride& target, std::int32_t& index)
{
    if (!value.is_object()) return false;
    auto indexIt = value.find("index");
    if (indexIt == value.end() || !indexIt->is_number_integer()) return false;
    index = static_cast<std::int32_t>(indexIt->get<std::int64_t>());
    auto number = [&](const char* key, float& field) {
        auto it = value.find(key);
        if (it != value.end() && it->is_number()) field = it->get<float>();
    };
    number("maxRenderDistance", target.maxRenderDistance);
    if (auto it = value.find("hidden"); it != value.end() && it->is_boolean()) target.hidden = it->get<bool>();
    readTriState(value, "sway", target.sway);
    readTriState(value, "rig", target.rig);
    readTriState(value, "yield", target.yield);
    if (auto it = value.find("model"); it != value.end() && it->is_string()) target.model = it->get<std::string>();
    number("modelScale", target.modelScale);
    if (auto it = value.find("movementSounds"); it != value.end()) KRFoliageSoundSet::parse(*it, target.movementSounds);
    return true;
}

void KRObjectOverride::merge(const KRObjectOverride& later)
{
    if (later.maxRenderDistance >= 0.0f) maxRenderDistance = later.maxRenderDistance;
    if (later.hidden) hidden = true;
    if (later.sway >= 0) sway = later.sway;
    if (later.rig >= 0) rig = later.rig;
    if (later.yield >= 0) yield = later.yield;
    if (!later.model.empty()) {
        model = later.model;
        modelScale = later.modelScale;
    }
    if (later.movementSounds.defined) movementSounds = later.movementSounds;
}

std::string KRObjectOverride::describe() const
{
    std::string text;
    if (hidden) text += " hidden";
    if (maxRenderDistance >= 0.0f) text += " maxDist=" + fixed(maxRenderDistance) + " tiles";
    if (sway >= 0) text += std::string(" sway=") + onOff(sway);
    if (rig >= 0) text += std::string(" rig=") + onOff(rig);
    if (yield >= 0) text += std::string(" yield=") + onOff(yield);
    if (!model.empty()) text += " model=" + model + " scale=" + fixed(modelScale);
    if (movementSounds.defined) {
        std::size_t count = 0;
        movementSounds.forEachTrack([&](const std::string&) { ++count; });
        text += " movementSounds=" + std::to_string(count) + " track(s)";
        if (count == 0) text += " (silent)";
    }
    return text;
}
