// The player profile's JSON form, the score in force, trophy rooms and online names.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hud/core/KRPlayerProfile.h"

using nlohmann::json;

namespace {

TEST(PlayerProfile, EmptyObjectKeepsDefaultsAndWritesTheAlwaysKeys)
{
    KRPlayerProfile profile;
    profile.showTips = false;
    profile.loadFromJson(json::object());
    EXPECT_TRUE(profile.showTips) << "tips come back on unless a boolean says otherwise";
    EXPECT_EQ(profile.name, "Hunter");
    EXPECT_TRUE(profile.activeScoreMod.empty());
    EXPECT_EQ(profile.toJson(), json({{"name", "Hunter"}, {"score", 0}, {"showTips", true}, {"trophies", json::array()}}))
        << "no modLoadMode unless one was chosen or read";
}

TEST(PlayerProfile, FullProfileRoundTrips)
{
    const json written = {
        {"name", "Ada"},
        {"score", 250},
        {"modScores", {{"isle", 40}}},
        {"modLoadMode", "selected"},
        {"unlockedContent", {"a", "b"}},
        {"showTips", false},
        {"online", {{"name", "Ada L"}, {"avatarMod", "skins"}, {"avatar", "red"}}},
        {"selectedMods", {{{"id", "isle"}, {"areas", true}, {"spawns", false}, {"huntables", true}, {"weapons", true}, {"menu", true}}}},
        {"trophies", {{{"uuid", "u1"}, {"creatureName", "Rex"}, {"score", 9}, {"weight", 1.5}, {"height", 2.0},
                       {"length", 3.0}, {"mapName", "Isle"}, {"timestamp", "2026-01-01T00:00:00Z"}, {"weapon", "Rifle"},
                       {"killDistance", 12.5}, {"wasMortalKill", true}, {"spawnId", "CANONICAL.Rex_0"},
                       {"modelRef", "base://m.car"}, {"note", "big"}, {"room", "isle"}, {"modelPath", "m.car"},
                       {"poseAnimation", "idle"}, {"scale", 0.5}, {"animationFrame", 2}, {"slotIndex", 0},
                       {"heightOffset", 0.25}}}}};
    KRPlayerProfile profile;
    profile.loadFromJson(written);
    EXPECT_EQ(profile.getScore(), 250) << "the selected mode uses the global score";
    EXPECT_EQ(profile.toJson(), written);
    KRPlayerProfile again;
    again.loadFromJson(profile.toJson());
    EXPECT_EQ(again, profile);
}

TEST(PlayerProfile, ScoreInForceFollowsTheIsolatedMode)
{
    KRPlayerProfile::setModStartingScore("tundra", 40);
    struct Case {
        json profile;
        std::int32_t score;
    };
    const Case cases[] = {
        {{{"score", 7}, {"modLoadMode", "all"}}, 7},
        {{{"score", 7}, {"modLoadMode", "selected"}}, 7},
        {{{"score", 7}, {"modLoadMode", "isle"}, {"modScores", {{"isle", 55}}}}, 55},
        {{{"score", 7}, {"modLoadMode", "tundra"}}, 40},
        {{{"score", 7}, {"modLoadMode", "mods/tundra"}}, 40},   // the registered name of its last component
        {{{"score", 7}, {"modLoadMode", "unknown"}}, 100},
        {{{"score", 7.9}}, 7},
    };
    for (const Case& c : cases) {
        KRPlayerProfile profile;
        profile.loadFromJson(c.profile);
        EXPECT_EQ(profile.getScore(), c.score) << c.profile.dump();
    }
    KRPlayerProfile profile;
    profile.loadFromJson({{"modLoadMode", "isle"}});
    profile.setScore(profile.getScore() + 5);
    EXPECT_EQ(profile.modScores.at("isle"), 105);
    EXPECT_EQ(profile.score, 0);
}

TEST(PlayerProfile, TrophyRoomKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "all"}, {"all", "all"}, {"selected", "all"}, {"v2", "v2"}, {"mods/X", "X"}, {"isle", "isle"}};
    for (const auto& [mode, key] : cases) EXPECT_EQ(KRPlayerProfile::trophyRoomKey(mode), key) << mode;
}

TEST(PlayerProfile, OnlineNamesAreSanitised)
{
    const std::string threeByte = "\xE2\x82\xAC"; // one three-byte character
    const std::pair<std::string, std::string> cases[] = {
        {"  a \t\n b  ", "a b"},
        {std::string(40, 'x'), std::string(31, 'x')},
        {std::string(30, 'x') + threeByte, std::string(30, 'x')},
        {std::string(30, 'x') + " yy", std::string(30, 'x')},
        {"\x7F" "name\x01", "name"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(KRPlayerProfile::sanitizeOnlineName(input), expected) << input;

    KRPlayerProfile profile;
    profile.loadFromJson({{"name", "Ada"}, {"online", {{"name", " Ada "}, {"avatar", "red"}}}});
    EXPECT_TRUE(profile.onlineName.empty()) << "a name equal to the profile's own is not kept";
    EXPECT_FALSE(profile.toJson().contains("online")) << "an avatar without its mod is not written";
}

TEST(PlayerProfile, TrophiesReadStrictlyExceptTheRoom)
{
    KRPlayerProfile profile;
    profile.loadFromJson({{"trophies", {5, {{"room", 3}, {"slotIndex", -1}, {"wasMortalKill", false}}}}});
    ASSERT_EQ(profile.trophies.size(), 2u);
    EXPECT_EQ(profile.trophies[0], KRPlayerTrophy{}) << "a number appends a trophy with the defaults";
    EXPECT_EQ(profile.trophies[1].room, "all");
    const json written = profile.toJson()["trophies"][1];
    for (const char* key : {"scale", "animationFrame", "slotIndex", "heightOffset", "killDistance", "wasMortalKill"})
        EXPECT_FALSE(written.contains(key)) << key;

    KRPlayerProfile strict;
    EXPECT_THROW(strict.loadFromJson({{"trophies", {{{"score", "9"}}}}}), json::type_error);
    EXPECT_THROW(strict.loadFromJson({{"selectedMods", {{{"id", 4}}}}}), json::type_error);
    KRPlayerProfile huge;
    huge.loadFromJson({{"score", 1e30}, {"trophies", {{{"score", -1e30}}}}});
    EXPECT_EQ(huge.score, 2147483647) << "numbers beyond the range are held to it";
    EXPECT_EQ(huge.trophies[0].score, -2147483647 - 1);
}

} // namespace
