#include "mods/core/KRObjectOverride.h"

#include "world/core/KRWorldModel.h"

#include <cstdio>

using json = nlohmann::json;

namespace {

std::string fixed(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(value));
    return text;
}

void readSwitch(const json& value, const char* key, std::int32_t& field) {
    auto found = value.find(key);
    if (found != value.end() && found->is_boolean())
        field = found->get<bool>() ? 1 : 0;
}

std::string switchPart(const char* name, std::int32_t value) {
    if (value < 0)
        return {};
    return std::string(" ") + name + (value ? "=on" : "=off");
}

} // namespace

bool KRObjectOverride::parse(const json& value, KRObjectOverride& override, std::int32_t& index) {
    if (!value.is_object())
        return false;
    auto indexMember = value.find("index");
    if (indexMember == value.end() || !indexMember->is_number_integer())
        return false;
    index = indexMember->get<std::int32_t>();
    if (auto found = value.find("maxRenderDistance"); found != value.end() && found->is_number())
        override.maxRenderDistance = found->get<float>();
    if (auto found = value.find("hidden"); found != value.end() && found->is_boolean())
        override.hidden = found->get<bool>();
    readSwitch(value, "sway", override.sway);
    readSwitch(value, "rig", override.rig);
    readSwitch(value, "yield", override.yield);
    if (auto found = value.find("model"); found != value.end() && found->is_string())
        override.model = found->get<std::string>();
    if (auto found = value.find("modelScale"); found != value.end() && found->is_number())
        override.modelScale = found->get<float>();
    if (auto found = value.find("movementSounds"); found != value.end())
        KRFoliageSoundSet::parse(*found, override.movementSounds);
    return true;
}

void KRObjectOverride::applyTo(KRWorldModel& model) const {
    if (hidden)
        model.hidden = true;
    if (maxRenderDistance >= 0.0f)
        model.maxRenderDistance = maxRenderDistance;
    if (sway >= 0)
        model.setSwayOverride(sway != 0);
    if (rig >= 0)
        model.setBoneRigEnabled(rig != 0);
    if (yield >= 0)
        model.yieldOverride = yield;
}

void KRObjectOverride::merge(const KRObjectOverride& later) {
    if (later.maxRenderDistance >= 0.0f)
        maxRenderDistance = later.maxRenderDistance;
    hidden = hidden || later.hidden;
    if (later.sway >= 0)
        sway = later.sway;
    if (later.rig >= 0)
        rig = later.rig;
    if (later.yield >= 0)
        yield = later.yield;
    if (!later.model.empty()) {
        model = later.model;
        modelScale = later.modelScale;
    }
    if (later.movementSounds.defined)
        movementSounds = later.movementSounds;
}

std::string KRObjectOverride::describe() const {
    std::string text;
    if (hidden)
        text += " hidden";
    if (maxRenderDistance >= 0.0f)
        text += " maxDist=" + fixed(maxRenderDistance) + " tiles";
    text += switchPart("sway", sway) + switchPart("rig", rig) + switchPart("yield", yield);
    if (!model.empty())
        text += " model=" + model + " scale=" + fixed(modelScale);
    if (movementSounds.defined) {
        std::size_t tracks = 0;
        movementSounds.forEachTrack([&](const std::string&) { ++tracks; });
        text += " movementSounds=" + std::to_string(tracks) + " track(s)";
        if (tracks == 0)
            text += " (silent)";
    }
    return text;
}
