// Hunter avatars: the avatar keys of "multiplayer" with the hit and death reactions, the player
// model and poacher body the content asks for, and the grip of each weapon.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/core/KRConfigSection.h"

using nlohmann::json;
using configtest::captured;

namespace {

KRGameConfiguration configAt(const std::string& base = "/game/")
{
    KRGameConfiguration config;
    config.basePath = base;
    return config;
}

TEST(AvatarSection, WithoutAnObjectOnlyThePoacherModelIsResolved)
{
    for (const json& value : {json(), json(3), json::array()}) {
        KRGameConfiguration config = configAt();
        const MultiplayerAvatarConfig before = config.multiplayer;
        config.parseAvatarConfig(value);
        MultiplayerAvatarConfig expected = before;
        expected.poacherAvatar.model = config.constructPath("game/models/DEAD.CAR");
        EXPECT_EQ(static_cast<const MultiplayerAvatarConfig&>(config.multiplayer), expected) << value.dump();
        EXPECT_EQ(config.multiplayer.poacherAvatar.model, "/game/game/models/DEAD.CAR");
    }
}

struct AvatarCase {
    const char* name;
    json section;
    std::function<void(const MultiplayerAvatarConfig&)> check;
};

TEST(AvatarSection, EachKeyFollowsItsRule)
{
    using A = const MultiplayerAvatarConfig&;
    const AvatarCase cases[] = {
        {"player model", {{"playerModel", "models/me.car"}},
         [](A a) { EXPECT_EQ(a.playerModel, "/game/models/me.car"); EXPECT_TRUE(a.playerModelSet); }},
        {"player model as a number", {{"playerModel", 4}}, [](A a) { EXPECT_FALSE(a.playerModelSet); EXPECT_EQ(a.playerModel, ""); }},
        {"clip names", {{"avatarAnimations", {{"idle", "Stand"}, {"getUp", "Rise"}}}},
         [](A a) { EXPECT_EQ(a.avatarAnimations.idle, "Stand"); EXPECT_EQ(a.avatarAnimations.getUp, "Rise"); EXPECT_EQ(a.avatarAnimations.walk, "Hr_wlk"); }},
        {"grip", {{"avatarGrip", {{"drawClip", "Pull"}}}},
         [](A a) { EXPECT_EQ(a.avatarGrip.name, "rifle"); EXPECT_EQ(a.avatarGrip.drawClip, "Pull"); }},
        {"carry off names an unnamed grip", {{"avatarCarry", false}},
         [](A a) { EXPECT_FALSE(a.carryEnabled); EXPECT_EQ(a.avatarCarry.name, "rifle"); }},
        {"carry object", {{"avatarCarry", {{"name", ""}, {"enabled", false}}}},
         [](A a) { EXPECT_FALSE(a.carryEnabled); EXPECT_EQ(a.avatarCarry.name, "sling"); }},
        {"carry of another type", {{"avatarCarry", 3}}, [](A a) { EXPECT_TRUE(a.carryEnabled); }},
        {"poacher block", {{"poacherAvatar", {{"model", "models/p.car"}, {"avatarAnimations", {{"run", "Dash"}}}, {"avatarStance", {{"heightFraction", 0.5}}}}}},
         [](A a) {
             EXPECT_EQ(a.poacherAvatar.model, "/game/models/p.car");
             EXPECT_EQ(a.poacherAvatar.avatarAnimations.run, "Dash");
             EXPECT_EQ(a.poacherAvatar.avatarStance.spec.heightFraction, 0.5f);
             EXPECT_EQ(a.poacherAvatar.avatarStance.base, "Hr_idle");
         }},
        {"recipes", {{"avatarLocomotion", {{"enabled", true}, {"walk", "W"}}}, {"avatarStance", {{"kneelStyle", "step"}}}},
         [](A a) {
             EXPECT_TRUE(a.avatarLocomotion.enabled);
             EXPECT_EQ(a.avatarLocomotion.walk, "W");
             EXPECT_EQ(a.avatarStance.spec.kneelStyle, KRStanceClipSpec::KneelStyle::Step);
         }},
        {"stuns", {{"hitReactions", {{"stun", {{"neck", 2}, {"ear", {{"chance", 0.5}}}, {"arm", {{"seconds", 1}, {"chance", 3}}}}}}}},
         [](A a) {
             ASSERT_EQ(a.hitReactions.stun.size(), 3u);
             EXPECT_EQ(a.hitReactions.stun.count("ear"), 0u);
             EXPECT_EQ(a.hitReactions.stun.at("head"), (HunterHitReactions::Stun{1.0f, 1.0f}));
             EXPECT_EQ(a.hitReactions.stun.at("neck"), (HunterHitReactions::Stun{2.0f, 1.0f}));
             EXPECT_EQ(a.hitReactions.stun.at("arm"), (HunterHitReactions::Stun{1.0f, 1.0f}));
         }},
        {"trips", {{"hitReactions", {{"trip", {{"leg", 0.3}, {"foot", {{"chance", 0.5}, {"seconds", -2}}}, {"knee", false}}}}}},
         [](A a) {
             ASSERT_EQ(a.hitReactions.trip.size(), 2u);
             EXPECT_EQ(a.hitReactions.trip.at("leg"), (HunterHitReactions::Trip{0.3f, 0.0f}));
             EXPECT_EQ(a.hitReactions.trip.at("foot"), (HunterHitReactions::Trip{0.5f, 0.0f}));
         }},
        {"throwback", {{"hitReactions", {{"stumbleSpeedScale", 4}, {"throwback", {{"heavyFrom", 0}, {"perPellet", -1}, {"max", 3}}}}}},
         [](A a) {
             EXPECT_EQ(a.hitReactions.stumbleSpeedScale, 1.0f);
             EXPECT_EQ(a.hitReactions.heavyFrom, 1);
             EXPECT_EQ(a.hitReactions.perPellet, 0.0f);
             EXPECT_EQ(a.hitReactions.max, 3.0f);
         }},
        {"death switch", {{"deathReactions", false}}, [](A a) { EXPECT_FALSE(a.deathReactions.enabled); }},
        {"death rules",
         {{"deathReactions", {{"handoffMs", -5}, {"rules", json::array({{{"clip", "Fall"}, {"zone", "head"}, {"side", {"left", "", 3}}, {"chance", 3}, {"animal", true}},
                                                                        {{"zone", "leg"}}, 7, {{"clip", "Slump"}, {"weapon", ""}}})}}}},
         [](A a) {
             EXPECT_EQ(a.deathReactions.handoffMs, 0.0f);
             ASSERT_EQ(a.deathReactions.rules.size(), 2u);
             const HunterDeathReactions::Rule& fall = a.deathReactions.rules[0];
             EXPECT_EQ(fall.zone, std::vector<std::string>{"head"});
             EXPECT_EQ(fall.side, std::vector<std::string>{"left"});
             EXPECT_EQ(fall.chance, 1.0f);
             EXPECT_EQ(fall.animal, 1);
             EXPECT_EQ(a.deathReactions.rules[1].animal, -1);
             EXPECT_TRUE(a.deathReactions.rules[1].weapon.empty());
         }},
        {"empty rules", {{"deathReactions", {{"rules", json::array()}}}}, [](A a) { EXPECT_TRUE(a.deathReactions.rules.empty()); }},
    };
    for (const AvatarCase& c : cases) {
        KRGameConfiguration config = configAt();
        config.multiplayer.hitReactions.stun["head"] = {1.0f, 1.0f};
        config.multiplayer.hitReactions.trip["knee"] = {0.2f, 1.0f};
        config.parseAvatarConfig(c.section);
        SCOPED_TRACE(c.name);
        c.check(config.multiplayer);
    }
}

TEST(AvatarSection, AWronglyTypedValueNamesItsKey)
{
    const struct {
        json section;
        const char* key;
    } cases[] = {
        {{{"avatarAnimations", {{"idle", 3}}}}, "multiplayer.avatarAnimations.idle"},
        {{{"deathReactions", {{"handoffMs", "x"}}}}, "multiplayer.deathReactions.handoffMs"},
        {{{"hitReactions", {{"throwback", {{"max", "x"}}}}}}, "multiplayer.hitReactions.throwback.max"},
    };
    for (const auto& c : cases) {
        KRGameConfiguration config = configAt();
        try {
            config.parseAvatarConfig(c.section);
            ADD_FAILURE() << c.key;
        } catch (const KRConfigTypeError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.key, 0), 0u) << e.what();
        }
    }
}

TEST(PlayerModels, TheContentDecidesUnlessTheConfigurationNamedOne)
{
    KRGameConfiguration config = configAt();
    config.multiplayer.playerModel = "/game/models/mine.car";
    EXPECT_EQ(config.playerModelFor("anything"), "/game/models/mine.car");
    config.multiplayer.playerModelSet = true;
    config.setContentPlayerModels({{"jungle", "models/jungle.car"}}, "models/default.car");
    EXPECT_EQ(config.contentPlayerModels.at("jungle"), "/game/models/jungle.car");
    EXPECT_EQ(config.playerModelFor("jungle"), "/game/models/mine.car");
    config.multiplayer.playerModelSet = false;
    EXPECT_EQ(config.playerModelFor("jungle"), "/game/models/jungle.car");
    EXPECT_EQ(config.playerModelFor("desert"), "/game/models/default.car");
    EXPECT_EQ(config.playerModelFor(""), "/game/models/default.car");
}

TEST(PlayerModels, AConfiguredModelEqualToTheContentsByPathKeyIsDropped)
{
    KRGameConfiguration config = configAt();
    config.multiplayer.playerModel = "/game/game/models/./HUNTER1.CAR";
    config.multiplayer.playerModelSet = true;
    config.setContentPlayerModels({}, "GAME/models/hunter1.car");
    EXPECT_FALSE(config.multiplayer.playerModelSet);
    EXPECT_EQ(config.multiplayer.playerModel, "");
    EXPECT_EQ(config.playerModelFor(""), config.canonicalPlayerModel);
}

TEST(PlayerModels, PoachersTakeTheBodyOfAGameOfItsOwn)
{
    const auto avatar = [](const char* folder, const char* model, const char* skin) {
        ContentAvatar a;
        a.modFolder = folder;
        a.model = model;
        a.skin = skin;
        return a;
    };
    const std::map<std::string, std::string> models = {{"jungle", "/m/jungle.car"}, {"plain", "/m/Default.car"}};
    const std::vector<ContentAvatar> avatars = {avatar("desert", "/m/desert.car", "/m/sand.png"), avatar("skinned", "", "/m/x.png")};
    const struct {
        const char* content;
        GameHunterBody body;
    } cases[] = {
        {"", {}},
        {"jungle", {"/m/jungle.car", ""}},
        {"desert", {"/m/desert.car", "/m/sand.png"}},
        {"skinned", {}},
        {"plain", {}},
        {"unknown", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KRGameConfiguration::gameHunterBody(c.content, models, avatars, "/m/./default.car"), c.body) << c.content;

    KRGameConfiguration config = configAt();
    config.setContentPlayerModels(models, "/m/default.car");
    config.setContentAvatars(avatars);
    const HunterAvatarConfig configured = config.multiplayer.poacherAvatar;
    EXPECT_EQ(config.poacherAvatarFor(""), configured);
    EXPECT_EQ(config.poacherAvatarFor("plain"), configured);
    const HunterAvatarConfig desert = config.poacherAvatarFor("desert");
    EXPECT_EQ(desert.model, "/m/desert.car");
    EXPECT_EQ(desert.skin, "/m/sand.png");
    EXPECT_EQ(desert.avatarAnimations, configured.avatarAnimations);
}

TEST(PlayerModels, RelativeAvatarPathsAreResolved)
{
    KRGameConfiguration config = configAt();
    ContentAvatar a;
    a.model = "models/a.car";
    a.skin = "/abs/skin.png";
    config.setContentAvatars({a});
    EXPECT_EQ(config.contentAvatars[0].model, "/game/models/a.car");
    EXPECT_EQ(config.contentAvatars[0].skin, "/abs/skin.png");
}

TEST(WeaponGrips, NamedFromTheWeaponWhenTheGripHasNoName)
{
    KRGameConfiguration config = configAt();
    config.multiplayer.avatarGrip.drawClip = "Pull";
    const auto weapon = [](const char* name, json grip) {
        KRGameConfiguration::WeaponConfig w;
        w.weaponName = name;
        w.weaponId = std::string("CANONICAL.") + name;
        w.avatarGrip = std::move(grip);
        return w;
    };
    config.weaponSlots[1] = {weapon("Rifle", json::object()), weapon("Bolt Action Rifle!", {{"holsterClip", "Put"}})};
    config.weaponSlots[2] = {weapon("Pistol", json()), weapon("Knife", json()), weapon("Bow", {{"name", "bow"}})};
    config.weaponSlots[3] = {weapon("Rifle", {{"drawClip", "Other"}})};

    EXPECT_EQ(config.gripFor(config.weaponSlots[1][0]).name, "rifle");
    const KRGripSpec bolt = config.gripFor(config.weaponSlots[1][1]);
    EXPECT_EQ(bolt.name, "boltactionri");
    EXPECT_EQ(bolt.drawClip, "Pull");
    EXPECT_EQ(bolt.holsterClip, "Put");
    EXPECT_EQ(config.gripFor(config.weaponSlots[2][0]), config.multiplayer.avatarGrip);
    EXPECT_EQ(config.gripFor(weapon("!!!", json::object())).name, "rifle");

    std::vector<std::string> names;
    for (const KRGripSpec& grip : config.allGrips()) names.push_back(grip.name);
    EXPECT_EQ(names, (std::vector<std::string>{"rifle", "boltactionri", "bow"}));
    EXPECT_EQ(config.allGrips()[0].drawClip, "Pull");
    EXPECT_TRUE(configAt().allGrips().empty());
}

} // namespace
