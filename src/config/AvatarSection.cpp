// Hunter avatars: the avatar keys of the "multiplayer" section, the player model and poacher
// body that the content being played asks for, and the grip each weapon is held with.
#include <algorithm>
#include <filesystem>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"
#include "player/core/KRLocomotionRecipeJson.h"
#include "player/core/KRStanceClipRecipeJson.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Two paths name the same file when their lexically normal forms match in any letter case.
std::string pathKey(const std::string& path)
{
    std::string key = fs::path(path).lexically_normal().string();
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

bool samePath(const std::string& a, const std::string& b)
{
    return pathKey(a) == pathKey(b);
}

// The grip name made from a weapon's name: its ASCII letters and digits in lower case, at most 12.
std::string derivedGripName(const KRGameConfiguration::WeaponConfig& weapon)
{
    const std::string& source = weapon.weaponName.empty() ? weapon.weaponId : weapon.weaponName;
    std::string name;
    for (const char c : source) {
        if (name.size() == 12) break;
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && std::isalnum(byte)) name += static_cast<char>(std::tolower(byte));
    }
    return name;
}

// A list of texts from one text or an array of texts (empty texts and other elements skipped).
std::vector<std::string> textList(const json& value)
{
    std::vector<std::string> list;
    if (value.is_string()) {
        if (!value.get_ref<const std::string&>().empty()) list.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& element : value)
            if (element.is_string() && !element.get_ref<const std::string&>().empty()) list.push_back(element.get<std::string>());
    }
    return list;
}

void readStuns(const json& stuns, std::map<std::string, HunterHitReactions::Stun>& table, const std::string& path)
{
    for (const auto& [name, value] : stuns.items()) {
        const auto existing = table.find(name);
        HunterHitReactions::Stun stun = existing != table.end() ? existing->second : HunterHitReactions::Stun{};
        if (value.is_number()) {
            stun = {static_cast<float>(value.get<double>()), 1.0f};
        } else if (value.is_object()) {
            const KRConfigSection entry(value, path + "." + name);
            entry.read("seconds", stun.seconds);
            entry.read("chance", stun.chance);
        } else if (value.is_boolean() && !value.get<bool>()) {
            stun.seconds = 0.0f;
        }
        stun.chance = krClamp(stun.chance, 0.0f, 1.0f);
        if (stun.seconds <= 0.0f || stun.chance <= 0.0f) table.erase(name);
        else table[name] = stun;
    }
}

void readTrips(const json& trips, std::map<std::string, HunterHitReactions::Trip>& table, const std::string& path)
{
    for (const auto& [name, value] : trips.items()) {
        const auto existing = table.find(name);
        HunterHitReactions::Trip trip = existing != table.end() ? existing->second : HunterHitReactions::Trip{};
        if (value.is_number()) {
            trip.chance = static_cast<float>(value.get<double>());
        } else if (value.is_object()) {
            const KRConfigSection entry(value, path + "." + name);
            entry.read("chance", trip.chance);
            entry.read("seconds", trip.seconds);
        } else if (value.is_boolean() && !value.get<bool>()) {
            trip.chance = 0.0f;
        }
        trip.chance = krClamp(trip.chance, 0.0f, 1.0f);
        trip.seconds = std::max(trip.seconds, 0.0f);
        if (trip.chance <= 0.0f) table.erase(name);
        else table[name] = trip;
    }
}

void readHitReactions(const KRConfigSection& s, HunterHitReactions& reactions)
{
    if (const json* stun = s.get("stun"); stun && stun->is_object()) readStuns(*stun, reactions.stun, s.pathOf("stun"));
    if (const json* trip = s.get("trip"); trip && trip->is_object()) readTrips(*trip, reactions.trip, s.pathOf("trip"));
    if (s.has("stumbleSpeedScale")) {
        s.read("stumbleSpeedScale", reactions.stumbleSpeedScale);
        reactions.stumbleSpeedScale = krClamp(reactions.stumbleSpeedScale, 0.0f, 1.0f);
    }
    if (const std::optional<KRConfigSection> throwback = s.child("throwback")) {
        for (auto [key, member] : {std::pair{"perPellet", &reactions.perPellet}, std::pair{"max", &reactions.max},
                                   std::pair{"windowSeconds", &reactions.windowSeconds}}) {
            throwback->read(key, *member);
            *member = std::max(*member, 0.0f);
        }
        throwback->read("heavyFrom", reactions.heavyFrom);
        reactions.heavyFrom = std::max(reactions.heavyFrom, 1);
    }
}

void readDeathReactions(const json& value, HunterDeathReactions& reactions, const std::string& path)
{
    if (value.is_boolean()) {
        reactions.enabled = value.get<bool>();
        return;
    }
    if (!value.is_object()) return;
    const KRConfigSection s(value, path);
    s.read("enabled", reactions.enabled);
    if (s.has("handoffMs")) {
        s.read("handoffMs", reactions.handoffMs);
        reactions.handoffMs = std::max(reactions.handoffMs, 0.0f);
    }
    const json* rules = s.get("rules");
    if (!rules || !rules->is_array()) return;
    reactions.rules.clear();
    for (std::size_t i = 0; i < rules->size(); ++i) {
        const json& element = (*rules)[i];
        if (!element.is_object()) continue;
        const KRConfigSection rule(element, s.pathOf("rules") + "[" + std::to_string(i) + "]");
        HunterDeathReactions::Rule read;
        read.clip = rule.value("clip", std::string());
        if (read.clip.empty()) continue;
        for (auto [key, list] : {std::pair{"zone", &read.zone}, std::pair{"side", &read.side}, std::pair{"killer", &read.killer},
                                 std::pair{"killerClass", &read.killerClass}, std::pair{"weapon", &read.weapon}})
            if (const json* member = rule.get(key)) *list = textList(*member);
        if (const json* animal = rule.get("animal"); animal && animal->is_boolean()) read.animal = animal->get<bool>() ? 1 : 0;
        read.chance = krClamp(rule.value("chance", 1.0f), 0.0f, 1.0f);
        reactions.rules.push_back(std::move(read));
    }
}

} // namespace

HunterAvatarConfig MultiplayerAvatarConfig::defaultPoacherAvatar()
{
    HunterAvatarConfig avatar;
    avatar.model = "game/models/DEAD.CAR";
    NetworkAvatarAnimations& clips = avatar.avatarAnimations;
    clips.idle = "Hr_idle";
    clips.walk = "Hr_wlk";
    clips.run = "Hr_run";
    clips.die = "Hr_dead1";
    clips.swim = "Hr_run";
    clips.jump = "Hr_jump";
    clips.attack.clear();
    clips.reload = "Hr_reload";
    clips.fidget = "Hr_fidget";
    clips.duck = "Hr_duck";
    clips.unsling = "Hr_unsling";
    clips.sling = "Hr_sling";
    clips.death = "Hr_death";
    clips.getUp = "Hr_getup";
    clips.crouch = "Hr_crouch";
    clips.stand = "Hr_stand";
    clips.crouchAttack.clear();
    clips.crouchReload = "Hr_reload_k";
    clips.crouchWalk = "Hr_crouch_wlk";
    clips.walkBack = "Hr_wlk_back";
    clips.strafeLeft = "Hr_strafe_l";
    clips.strafeRight = "Hr_strafe_r";
    clips.jumpMove = "Hr_jump_fwd";
    clips.draw = "Hr_draw";
    clips.holster = "Hr_holster";
    clips.crouchDraw = "Hr_crouch_draw";
    clips.crouchHolster = "Hr_crouch_holster";
    KRStanceClipRecipe& stance = avatar.avatarStance;
    stance.enabled = true;
    stance.base = "Hr_idle";
    stance.spec.heightFraction = 0.76f;
    stance.spec.trunkLeanDeg = 8.0f;
    stance.spec.maxThighTiltDeg = 30.0f;
    stance.spec.kneelStyle = KRStanceClipSpec::KneelStyle::Reach;
    stance.spec.frontStep = 0.08f;
    stance.spec.shinLiftDeg = 12.0f;
    stance.spec.shinTuckDeg = 35.0f;
    avatar.avatarLocomotion.enabled = true;
    return avatar;
}

void KRGameConfiguration::parseAvatarConfig(const json& value)
{
    MultiplayerAvatarConfig& avatar = multiplayer;
    HunterAvatarConfig& poacher = avatar.poacherAvatar;
    if (!poacher.model.empty() && !fs::path(poacher.model).has_root_directory()) poacher.model = constructPath(poacher.model);
    if (!value.is_object()) return;
    const KRConfigSection s(value, "multiplayer");

    std::string playerModelText;
    if (s.readIfString("playerModel", playerModelText)) {
        avatar.playerModel = constructPath(playerModelText);
        avatar.playerModelSet = true;
    }
    if (const json* animations = s.get("avatarAnimations"))
        parseAvatarAnimations(*animations, avatar.avatarAnimations, s.pathOf("avatarAnimations"));
    if (const json* grip = s.get("avatarGrip"))
        avatar.avatarGrip = KRLocomotionRecipeJson::parseGrip(*grip, avatar.avatarGrip, s.pathOf("avatarGrip"));
    if (const json* carry = s.get("avatarCarry")) {
        if (carry->is_object()) {
            avatar.avatarCarry = KRLocomotionRecipeJson::parseGrip(*carry, avatar.avatarCarry, s.pathOf("avatarCarry"));
            if (const auto enabled = carry->find("enabled"); enabled != carry->end() && enabled->is_boolean())
                avatar.carryEnabled = enabled->get<bool>();
        } else if (carry->is_boolean()) {
            avatar.carryEnabled = carry->get<bool>();
        }
        if (avatar.avatarCarry.name.empty()) avatar.avatarCarry.name = "sling";
    }
    if (const std::optional<KRConfigSection> poacherBlock = s.child("poacherAvatar")) {
        std::string model;
        if (poacherBlock->readIfString("model", model)) poacher.model = constructPath(model);
        if (const json* animations = poacherBlock->get("avatarAnimations"))
            parseAvatarAnimations(*animations, poacher.avatarAnimations, poacherBlock->pathOf("avatarAnimations"));
        if (const json* stance = poacherBlock->get("avatarStance"))
            poacher.avatarStance = KRStanceClipRecipeJson::parse(*stance, poacher.avatarStance, poacherBlock->pathOf("avatarStance"));
        if (const json* locomotion = poacherBlock->get("avatarLocomotion"))
            poacher.avatarLocomotion =
                KRLocomotionRecipeJson::parse(*locomotion, poacher.avatarLocomotion, poacherBlock->pathOf("avatarLocomotion"));
    }
    if (const json* locomotion = s.get("avatarLocomotion"))
        avatar.avatarLocomotion = KRLocomotionRecipeJson::parse(*locomotion, avatar.avatarLocomotion, s.pathOf("avatarLocomotion"));
    if (const json* stance = s.get("avatarStance"))
        avatar.avatarStance = KRStanceClipRecipeJson::parse(*stance, avatar.avatarStance, s.pathOf("avatarStance"));
    if (const std::optional<KRConfigSection> hits = s.child("hitReactions")) readHitReactions(*hits, avatar.hitReactions);
    if (const json* deaths = s.get("deathReactions")) readDeathReactions(*deaths, avatar.deathReactions, s.pathOf("deathReactions"));
}

std::string KRGameConfiguration::completedContentPath(const std::string& path) const
{
    if (path.empty() || fs::path(path).has_root_directory()) return path;
    return constructPath(path);
}

void KRGameConfiguration::setContentPlayerModels(std::map<std::string, std::string> models, std::string defaultModel)
{
    contentPlayerModels.clear();
    for (auto& [content, model] : models) contentPlayerModels[content] = completedContentPath(model);
    canonicalPlayerModel = completedContentPath(defaultModel);
    std::string& configured = multiplayer.playerModel;
    if (!multiplayer.playerModelSet || configured.empty()) return;
    const bool contentDecides =
        (!canonicalPlayerModel.empty() && samePath(configured, canonicalPlayerModel)) ||
        std::any_of(contentPlayerModels.begin(), contentPlayerModels.end(),
                    [&](const auto& entry) { return samePath(configured, entry.second); });
    if (contentDecides) {
        configured.clear();
        multiplayer.playerModelSet = false;
    }
}

void KRGameConfiguration::setContentAvatars(std::vector<ContentAvatar> avatars)
{
    for (ContentAvatar& avatar : avatars) {
        avatar.model = completedContentPath(avatar.model);
        avatar.skin = completedContentPath(avatar.skin);
    }
    contentAvatars = std::move(avatars);
}

std::string KRGameConfiguration::playerModelFor(const std::string& contentName) const
{
    if (multiplayer.playerModelSet && !multiplayer.playerModel.empty()) return multiplayer.playerModel;
    if (!contentName.empty())
        if (const auto found = contentPlayerModels.find(contentName); found != contentPlayerModels.end()) return found->second;
    if (!canonicalPlayerModel.empty()) return canonicalPlayerModel;
    return multiplayer.playerModel;
}

KRGameConfiguration::GameHunterBody KRGameConfiguration::gameHunterBody(const std::string& contentName,
                                                                       const std::map<std::string, std::string>& models,
                                                                       const std::vector<ContentAvatar>& avatars,
                                                                       const std::string& defaultModel)
{
    if (contentName.empty()) return {};
    GameHunterBody candidate;
    if (const auto found = models.find(contentName); found != models.end()) {
        candidate.model = found->second;
    } else {
        const auto avatar = std::find_if(avatars.begin(), avatars.end(),
                                         [&](const ContentAvatar& a) { return a.modFolder == contentName; });
        if (avatar != avatars.end()) candidate = {avatar->model, avatar->skin};
    }
    if (candidate.model.empty()) return {};
    if (!defaultModel.empty() && samePath(candidate.model, defaultModel)) return {};
    return candidate;
}

HunterAvatarConfig KRGameConfiguration::poacherAvatarFor(const std::string& contentName) const
{
    HunterAvatarConfig avatar = multiplayer.poacherAvatar;
    const GameHunterBody body = gameHunterBody(contentName, contentPlayerModels, contentAvatars, canonicalPlayerModel);
    if (!body.model.empty()) {
        avatar.model = body.model;
        avatar.skin = body.skin;
    }
    return avatar;
}

KRGripSpec KRGameConfiguration::gripFor(const WeaponConfig& weaponConfig) const
{
    const KRGripSpec& fallback = multiplayer.avatarGrip;
    if (!weaponConfig.avatarGrip.is_object()) return fallback;
    KRGripSpec grip = KRLocomotionRecipeJson::parseGrip(weaponConfig.avatarGrip, fallback);
    if (!weaponConfig.avatarGrip.contains("name")) {
        if (std::string derived = derivedGripName(weaponConfig); !derived.empty()) grip.name = std::move(derived);
    }
    if (grip.name.empty()) grip.name = fallback.name;
    return grip;
}

std::vector<KRGripSpec> KRGameConfiguration::allGrips() const
{
    std::vector<KRGripSpec> grips;
    for (const auto& [slot, list] : weaponSlots) {
        for (const WeaponConfig& weaponConfig : list) {
            KRGripSpec grip = gripFor(weaponConfig);
            const bool known = std::any_of(grips.begin(), grips.end(),
                                           [&](const KRGripSpec& other) { return other.name == grip.name; });
            if (!grip.name.empty() && !known) grips.push_back(std::move(grip));
        }
    }
    return grips;
}

void KRGameConfiguration::writeAvatar(json& document) const
{
    json& section = document["multiplayer"];
    const MultiplayerAvatarConfig& avatar = multiplayer;
    if (avatar.playerModelSet && !avatar.playerModel.empty()) section["playerModel"] = relativeToBase(avatar.playerModel);
    section["avatarAnimations"] = avatarAnimationsToJson(avatar.avatarAnimations);
    section["avatarGrip"] = KRLocomotionRecipeJson::gripToJson(avatar.avatarGrip);
    section["avatarCarry"] = KRLocomotionRecipeJson::gripToJson(avatar.avatarCarry);
    section["avatarCarry"]["enabled"] = avatar.carryEnabled;
    const HunterAvatarConfig& poacher = avatar.poacherAvatar;
    json poacherSection = {{"avatarAnimations", avatarAnimationsToJson(poacher.avatarAnimations)},
                           {"avatarStance", KRStanceClipRecipeJson::toJson(poacher.avatarStance, false)},
                           {"avatarLocomotion", KRLocomotionRecipeJson::toJson(poacher.avatarLocomotion, false)}};
    if (!poacher.model.empty()) poacherSection["model"] = relativeToBase(poacher.model);
    section["poacherAvatar"] = std::move(poacherSection);
    section["avatarStance"] = KRStanceClipRecipeJson::toJson(avatar.avatarStance, false);
    section["avatarLocomotion"] = KRLocomotionRecipeJson::toJson(avatar.avatarLocomotion, false);
}
