#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/KRHostSessionRules.h"

using nlohmann::json;
using Rules = KRHostSessionRules;

namespace {

TEST(KRHostSessionRules, DefaultsWriteExactlyTheirKeys)
{
    EXPECT_EQ(Rules::fromJson(json::object()), Rules());
    json written = json::object();
    Rules().writeTo(written);
    const json expected = {{"playerDamage", "off"},     {"playerLocations", true},   {"damageTracker", false},
                           {"respawnSeconds", 10.0},    {"respawnLanding", "choice"}, {"spawnProtectionSeconds", 0.0},
                           {"weather", "map"},          {"weatherIntensity", 0.6f},  {"bonusAnimals", true},
                           {"animalCall", true},        {"maxCarried", 0},           {"playerAmmo", 1.0},
                           {"playerHealth", 1.0}};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(written.dump().find("0.6000000238418579") != std::string::npos, true);
}

TEST(KRHostSessionRules, NonObjectsGiveTheDefaults)
{
    for (const json& value : {json(), json::array({1}), json("rules"), json(3)})
        EXPECT_EQ(Rules::fromJson(value), Rules()) << value;
}

TEST(KRHostSessionRules, RespawnAndProtectionSecondsAreClampedAndRounded)
{
    struct Case {
        json value;
        float respawn;
    } const respawnCases[] = {{0.1, 0.5f}, {25.44, 25.4f}, {25.5, 25.5f}, {25.6, 26.0f}, {600, 60.0f},
                              {-4, 0.5f},  {12.25, 12.3f}, {"7", 10.0f}};
    for (const Case& c : respawnCases)
        EXPECT_EQ(Rules::fromJson({{"respawnSeconds", c.value}}).respawnSeconds, c.respawn) << c.value;

    Rules rules;
    rules.respawnSeconds = std::numeric_limits<float>::quiet_NaN();
    rules.clamp();
    EXPECT_EQ(rules.respawnSeconds, 10.0f);
    rules.respawnSeconds = std::numeric_limits<float>::infinity();
    rules.clamp();
    EXPECT_EQ(rules.respawnSeconds, 10.0f);

    const std::pair<json, float> protectionCases[] = {{-3, 0.0f}, {40, 25.0f}, {2.46, 2.5f}};
    for (const auto& [value, seconds] : protectionCases)
        EXPECT_EQ(Rules::fromJson({{"spawnProtectionSeconds", value}}).spawnProtectionSeconds, seconds) << value;
}

TEST(KRHostSessionRules, NamedChoicesMatchExactly)
{
    struct Case {
        json session;
        Rules::PlayerDamage damage;
        bool randomLanding;
        Rules::WeatherChoice weather;
        std::int32_t density;
    } const cases[] = {
        {{{"playerDamage", "share"}, {"respawnLanding", "random"}, {"weather", "snow"}, {"density", "extreme"}},
         Rules::PlayerDamage::Share, true, Rules::WeatherChoice::Snow, 6144},
        {{{"playerDamage", "reflect"}, {"weather", "rain"}, {"density", "low"}}, Rules::PlayerDamage::Reflect, false,
         Rules::WeatherChoice::Rain, 1024},
        {{{"playerDamage", "On"}, {"respawnLanding", "Random"}, {"weather", "fog"}, {"density", "dense"}},
         Rules::PlayerDamage::Off, false, Rules::WeatherChoice::Map, 0},
        {{{"playerDamage", 1}, {"respawnLanding", true}, {"weather", 2}, {"density", 2048}}, Rules::PlayerDamage::Off,
         false, Rules::WeatherChoice::Map, 0},
    };
    for (const Case& c : cases) {
        const Rules rules = Rules::fromJson(c.session);
        EXPECT_EQ(rules.playerDamage, c.damage) << c.session;
        EXPECT_EQ(rules.randomLanding, c.randomLanding) << c.session;
        EXPECT_EQ(rules.weather, c.weather) << c.session;
        EXPECT_EQ(rules.density, c.density) << c.session;
    }
}

TEST(KRHostSessionRules, StoredDensitySnapsUpToALevel)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {-5, "low"}, {1, "low"}, {1024, "low"}, {1500, "normal"}, {2048, "normal"}, {3000, "high"}, {3073, "extreme"}, {90000, "extreme"}};
    for (const auto& [stored, name] : cases) {
        Rules rules;
        rules.density = stored;
        rules.clamp();
        EXPECT_EQ(Rules::densityKey(rules.density), std::string(name)) << stored;
        json written;
        rules.writeTo(written);
        EXPECT_EQ(written["density"], name) << stored;
    }
}

TEST(KRHostSessionRules, MultipliersAndLimitsAreHeldInRange)
{
    const Rules high = Rules::fromJson({{"weatherIntensity", 3},
                                        {"animalDamage", 9},
                                        {"maxCarried", 1e30},
                                        {"playerAmmo", 100},
                                        {"playerHealth", -1},
                                        {"missionSettings", json::array()}});
    EXPECT_EQ(high.weatherIntensity, 1.0f);
    EXPECT_EQ(high.animalDamage, 2.0f);
    EXPECT_EQ(high.maxCarried, 9);
    EXPECT_EQ(high.playerAmmo, 4.0f);
    EXPECT_EQ(high.playerHealth, 0.25f);
    EXPECT_EQ(high.missionSettings, json::object());

    const Rules low = Rules::fromJson({{"weatherIntensity", 0}, {"animalDamage", -2}, {"maxCarried", -3}, {"playerAmmo", 1e300}});
    EXPECT_EQ(low.weatherIntensity, 0.05f);
    EXPECT_EQ(low.animalDamage, 0.0f);
    EXPECT_EQ(low.maxCarried, 0);
    EXPECT_EQ(low.playerAmmo, 4.0f);
    EXPECT_EQ(Rules::fromJson({{"maxCarried", 3.9}}).maxCarried, 3);
}

TEST(KRHostSessionRules, StartingWeaponsKeepNonEmptyNames)
{
    const Rules mixed = Rules::fromJson({{"startingWeapons", {"", 4, "rifle"}}});
    ASSERT_TRUE(mixed.startingWeapons);
    EXPECT_EQ(*mixed.startingWeapons, std::vector<std::string>{"rifle"});

    const Rules empty = Rules::fromJson({{"startingWeapons", json::array()}});
    ASSERT_TRUE(empty.startingWeapons);
    EXPECT_TRUE(empty.startingWeapons->empty());
    json written;
    empty.writeTo(written);
    EXPECT_EQ(written["startingWeapons"], json::array());

    EXPECT_FALSE(Rules::fromJson({{"startingWeapons", "rifle"}}).startingWeapons);
}

TEST(KRHostSessionRules, BotRulesAreReadAndLimited)
{
    struct Case {
        json bots;
        KRHostBotRules::PoacherMode poachers;
        std::int32_t count;
        DummyHunterSettings::SkillChoice skill;
        float damageDealt;
        float health;
    } const cases[] = {
        {{{"count", 0}}, KRHostBotRules::PoacherMode::Roaming, 1, DummyHunterSettings::SkillChoice::Varied, 0.5f, 1.0f},
        {{{"count", 99}, {"poachers", "fixed"}, {"skill", "expert"}, {"damageDealt", 7}, {"health", 0}},
         KRHostBotRules::PoacherMode::Fixed, 32, DummyHunterSettings::SkillChoice::Expert, 2.0f, 0.2f},
        {{{"poachers", "roaming"}, {"skill", "varied"}, {"health", 9}, {"damageDealt", -1}},
         KRHostBotRules::PoacherMode::Roaming, 4, DummyHunterSettings::SkillChoice::Varied, 0.0f, 3.0f},
        {{{"poachers", "off"}, {"skill", "Expert"}, {"count", "6"}}, KRHostBotRules::PoacherMode::Off, 4,
         DummyHunterSettings::SkillChoice::Varied, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        const Rules rules = Rules::fromJson({{"bots", c.bots}});
        ASSERT_TRUE(rules.bots) << c.bots;
        EXPECT_EQ(rules.bots->poachers, c.poachers) << c.bots;
        EXPECT_EQ(rules.bots->count, c.count) << c.bots;
        EXPECT_EQ(rules.bots->skill, c.skill) << c.bots;
        EXPECT_EQ(rules.bots->damageDealt, c.damageDealt) << c.bots;
        EXPECT_EQ(rules.bots->health, c.health) << c.bots;
    }
    EXPECT_EQ(KRHostBotRules::fromJson({{"temper", "reckless"}}).temper, DummyHunterSettings::Temper::Reckless);
    EXPECT_FALSE(Rules::fromJson({{"bots", true}}).bots);
}

TEST(KRHostSessionRules, BotTextsOfAnotherTypeLeaveTheBotsOutWithAProblem)
{
    for (const char* key : {"poachers", "skill", "temper"}) {
        std::vector<std::string> problems;
        const Rules rules = Rules::fromJson({{"bots", {{"count", 6}, {key, 2}}}}, &problems);
        EXPECT_FALSE(rules.bots) << key;
        ASSERT_EQ(problems.size(), 1u) << key;
        EXPECT_NE(problems[0].find(std::string("\"bots\".\"") + key + "\" must be a text"), std::string::npos) << problems[0];
        EXPECT_NO_THROW(KRHostBotRules::fromJson({{key, json::array()}}));
    }
}

TEST(KRHostSessionRules, BotRulesWriteTheirSixKeysAndNameOutOfRangeValuesByTheLastEntry)
{
    KRHostBotRules bots;
    bots.skill = static_cast<DummyHunterSettings::SkillChoice>(9);
    bots.temper = DummyHunterSettings::Temper::Steady;
    bots.poachers = static_cast<KRHostBotRules::PoacherMode>(7);
    const json written = bots.toJson();
    EXPECT_EQ(written, (json{{"poachers", "roaming"}, {"count", 4}, {"skill", "expert"}, {"temper", "steady"},
                             {"damageDealt", 0.5}, {"health", 1.0}}));
}

TEST(KRHostSessionRules, WritingErasesUnsetKeysAndKeepsForeignOnes)
{
    json section = {{"dayCycle", true}, {"density", "high"}, {"fallDamage", false}, {"bots", {{"count", 2}}},
                    {"mission", "CANONICAL.m"}, {"opening", false}, {"port", 28960}, {"playerName", "Ann"}};
    Rules().writeTo(section);
    for (const char* erased : {"dayCycle", "density", "fallDamage", "bots", "mission", "opening", "missionSettings",
                               "animalDamage", "startingWeapons"})
        EXPECT_FALSE(section.contains(erased)) << erased;
    EXPECT_EQ(section["port"], 28960);
    EXPECT_EQ(section["playerName"], "Ann");

    json notAnObject = json::array({1, 2});
    Rules().writeTo(notAnObject);
    EXPECT_TRUE(notAnObject.is_object());
}

TEST(KRHostSessionRules, EveryFieldSurvivesAWriteAndARead)
{
    Rules rules;
    rules.playerDamage = Rules::PlayerDamage::Reflect;
    rules.playerLocations = false;
    rules.damageTracker = true;
    rules.respawnSeconds = 33.3f;
    rules.randomLanding = true;
    rules.spawnProtectionSeconds = 3.14f;
    rules.weather = Rules::WeatherChoice::Rain;
    rules.weatherIntensity = 0.35f;
    rules.dayCycle = false;
    rules.opening = false;
    rules.density = 2500;
    rules.bonusAnimals = false;
    rules.animalCall = false;
    rules.animalDamage = 1.7f;
    rules.bots = KRHostBotRules{KRHostBotRules::PoacherMode::Fixed, 12, DummyHunterSettings::SkillChoice::Novice,
                                DummyHunterSettings::Temper::Patient, 1.25f, 2.5f};
    rules.startingWeapons = std::vector<std::string>{"rifle", "bow"};
    rules.maxCarried = 5;
    rules.playerAmmo = 2.2f;
    rules.playerHealth = 0.3f;
    rules.fallDamage = true;
    rules.mission = "CANONICAL.escape";
    rules.missionSettings = {{"time", 30}};
    rules.clamp();

    json written = json::object();
    rules.writeTo(written);
    const Rules read = Rules::fromJson(json::parse(written.dump()));
    EXPECT_EQ(read, rules);
    EXPECT_EQ(read.respawnSeconds, 33.0f);
    EXPECT_EQ(read.density, 3072);
}

} // namespace
