#include "player/core/KRStanceClipRecipeJson.h"

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"

using nlohmann::json;

namespace {

template <typename Spec, typename Visit>
void forEachJumpValue(Spec& spec, Visit&& visit)
{
    visit("frames", spec.frames);
    visit("durationMs", spec.durationMs);
    visit("dipFraction", spec.dipFraction);
    visit("tuckHipDeg", spec.tuckHipDeg);
    visit("tuckKneeDeg", spec.tuckKneeDeg);
    visit("leanDeg", spec.leanDeg);
    visit("strideDeg", spec.strideDeg);
    visit("airLeanDeg", spec.airLeanDeg);
    visit("headDownDeg", spec.headDownDeg);
}

template <typename Spec, typename Visit>
void forEachCrouchValue(Spec& spec, Visit&& visit)
{
    visit("frames", spec.frames);
    visit("durationMs", spec.durationMs);
    visit("heightFraction", spec.heightFraction);
    visit("trunkLeanDeg", spec.trunkLeanDeg);
    visit("maxThighTiltDeg", spec.maxThighTiltDeg);
    visit("heelLiftDeg", spec.heelLiftDeg);
    visit("frontThighDeg", spec.frontThighDeg);
    visit("kneeClearance", spec.kneeClearance);
    visit("frontStep", spec.frontStep);
    visit("shinLiftDeg", spec.shinLiftDeg);
    visit("shinTuckDeg", spec.shinTuckDeg);
}

template <typename Recipe, typename Visit>
void forEachClipName(Recipe& r, Visit&& visit)
{
    visit("base", r.base);
    visit("crouch", r.crouch);
    visit("stand", r.stand);
    visit("jump", r.jump);
    visit("jumpMove", r.jumpMove);
}

void readNumber(const KRConfigSection& s, const char* key, int& member) { s.read(key, member); }
void readNumber(const KRConfigSection& s, const char* key, float& member) { s.read(key, member); }

std::vector<KRStanceClipRecipe::Variant> readVariants(const json& list)
{
    std::vector<KRStanceClipRecipe::Variant> variants;
    for (const json& entry : list) {
        if (entry.is_string()) variants.push_back({entry.get<std::string>(), ""});
        else if (entry.is_object())
            variants.push_back({entry.value("source", std::string()), entry.value("name", std::string())});
    }
    return variants;
}

} // namespace

KRStanceClipRecipe KRStanceClipRecipeJson::parse(const json& value, const KRStanceClipRecipe& base, const std::string& path)
{
    KRStanceClipRecipe recipe = base;
    if (!value.is_object()) return recipe;
    const KRConfigSection s(value, path);
    s.read("enabled", recipe.enabled);
    forEachClipName(recipe, [&](const char* key, std::string& clip) { s.read(key, clip); });
    s.read("baseFrame", recipe.baseFrame);
    forEachCrouchValue(recipe.spec, [&](const char* key, auto& member) { readNumber(s, key, member); });
    std::string kneel;
    if (s.readIfString("kneelStyle", kneel))
        recipe.spec.kneelStyle = kneel == "step" ? KRStanceClipSpec::KneelStyle::Step : KRStanceClipSpec::KneelStyle::Reach;
    for (auto [key, spec] : {std::pair{"jumpClip", &recipe.jumpClip}, std::pair{"jumpMoveClip", &recipe.jumpMoveClip}})
        if (const std::optional<KRConfigSection> block = s.child(key))
            forEachJumpValue(*spec, [&](const char* name, auto& member) { readNumber(*block, name, member); });
    if (const json* crouched = s.get("crouched"); crouched && crouched->is_array()) recipe.crouched = readVariants(*crouched);
    if (const json* variants = s.get("variants"); variants && variants->is_array()) {
        recipe.variants.clear();
        for (const json& name : *variants)
            if (name.is_string()) recipe.variants.push_back(name.get<std::string>());
    }
    return recipe;
}

json KRStanceClipRecipeJson::toJson(const KRStanceClipRecipe& recipe, bool fullForm)
{
    json out = {{"enabled", recipe.enabled}, {"baseFrame", recipe.baseFrame}};
    forEachClipName(recipe, [&](const char* key, const std::string& clip) {
        if (fullForm || !clip.empty()) out[key] = clip;
    });
    forEachCrouchValue(recipe.spec, [&](const char* key, const auto& member) { out[key] = member; });
    out["kneelStyle"] = recipe.spec.kneelStyle == KRStanceClipSpec::KneelStyle::Step ? "step" : "reach";
    for (auto [key, spec] : {std::pair{"jumpClip", &recipe.jumpClip}, std::pair{"jumpMoveClip", &recipe.jumpMoveClip}}) {
        json block = json::object();
        forEachJumpValue(*spec, [&](const char* name, const auto& member) { block[name] = member; });
        out[key] = std::move(block);
    }
    if (fullForm || !recipe.crouched.empty()) {
        json crouched = json::array();
        for (const auto& variant : recipe.crouched) crouched.push_back({{"source", variant.source}, {"name", variant.name}});
        out["crouched"] = std::move(crouched);
    }
    if (fullForm || !recipe.variants.empty()) out["variants"] = recipe.variants;
    return out;
}
