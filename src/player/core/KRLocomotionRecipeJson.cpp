#include "player/core/KRLocomotionRecipeJson.h"

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"

using nlohmann::json;

namespace {

template <typename Recipe, typename Visit>
void forEachClipSlot(Recipe& r, Visit&& visit)
{
    const std::pair<const char*, decltype(&r.idle)> slots[] = {
        {"idle", &r.idle},           {"walk", &r.walk},
        {"run", &r.run},             {"crouchWalk", &r.crouchWalk},
        {"walkBack", &r.walkBack},   {"strafeLeft", &r.strafeLeft},
        {"strafeRight", &r.strafeRight}, {"limpWalk", &r.limpWalk},
        {"limpWalkHold", &r.limpWalkHold}, {"flinchHead", &r.flinchHead},
        {"flinchTorso", &r.flinchTorso}, {"flinchArmLeft", &r.flinchArmLeft},
        {"flinchArmRight", &r.flinchArmRight}, {"flinchLegLeft", &r.flinchLegLeft},
        {"flinchLegRight", &r.flinchLegRight}, {"flinchMaul", &r.flinchMaul},
        {"reload", &r.reload},       {"draw", &r.draw},
        {"holster", &r.holster},     {"unsling", &r.unsling},
        {"sling", &r.sling},
    };
    for (const auto& [key, member] : slots) visit(key, *member);
}

} // namespace

KRGripSpec KRLocomotionRecipeJson::parseGrip(const json& value, const KRGripSpec& base, const std::string& path)
{
    KRGripSpec grip = base;
    if (!value.is_object()) return grip;
    const KRConfigSection s(value, path);
    s.read("name", grip.name);
    s.read("drawClip", grip.drawClip);
    s.read("holsterClip", grip.holsterClip);
    return grip;
}

json KRLocomotionRecipeJson::gripToJson(const KRGripSpec& grip)
{
    json out = {{"name", grip.name}};
    if (!grip.drawClip.empty()) out["drawClip"] = grip.drawClip;
    if (!grip.holsterClip.empty()) out["holsterClip"] = grip.holsterClip;
    return out;
}

KRLocomotionRecipe KRLocomotionRecipeJson::parse(const json& value, const KRLocomotionRecipe& base, const std::string& path)
{
    KRLocomotionRecipe recipe = base;
    if (!value.is_object()) return recipe;
    const KRConfigSection s(value, path);
    s.read("enabled", recipe.enabled);
    forEachClipSlot(recipe, [&](const char* key, std::string& clip) { s.read(key, clip); });
    if (const json* grips = s.get("grips"); grips && grips->is_array()) {
        recipe.grips.clear();
        for (std::size_t i = 0; i < grips->size(); ++i)
            if ((*grips)[i].is_object())
                recipe.grips.push_back(parseGrip((*grips)[i], KRGripSpec{}, s.pathOf("grips") + "[" + std::to_string(i) + "]"));
    }
    return recipe;
}

json KRLocomotionRecipeJson::toJson(const KRLocomotionRecipe& recipe, bool fullForm)
{
    json out = {{"enabled", recipe.enabled}};
    forEachClipSlot(recipe, [&](const char* key, const std::string& clip) {
        if (fullForm || !clip.empty()) out[key] = clip;
    });
    if (fullForm || !recipe.grips.empty()) {
        json grips = json::array();
        for (const KRGripSpec& grip : recipe.grips) grips.push_back(gripToJson(grip));
        out["grips"] = std::move(grips);
    }
    return out;
}
