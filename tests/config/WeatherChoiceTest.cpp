// The weather handed out (with the storm switch), the weather of a new hunt and the session's
// intro laid together from its layers.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/KRIntroLayers.h"
#include "render/core/KRStormSwitch.h"

using nlohmann::json;

namespace {

TEST(WeatherChoice, TheStormSwitchOnlyAnswersToInsane)
{
    EXPECT_TRUE(krStormSwitchFrom("insane"));
    for (const char* value : {static_cast<const char*>(nullptr), "", "Insane", "insane ", "1"})
        EXPECT_FALSE(krStormSwitchFrom(value)) << (value ? value : "(unset)");
}

TEST(WeatherChoice, AStormIsFullRainOverWhateverIsConfigured)
{
    KRGameConfiguration config;
    config.weather.type = KRGameConfiguration::WeatherConfig::Snow;
    config.weather.intensity = 0.2f;
    config.weather.windDirection = 30.0f;
    config.weather.patterns.resize(2);
    EXPECT_EQ(&config.weatherUnderStorm(false), &config.weather);

    const KRGameConfiguration::WeatherConfig& storm = config.weatherUnderStorm(true);
    EXPECT_EQ(&storm, &config.stormWeather);
    EXPECT_EQ(storm.type, KRGameConfiguration::WeatherConfig::Rain);
    EXPECT_EQ(storm.intensity, 1.0f);
    EXPECT_EQ(storm.windStrength, 1.0f);
    EXPECT_EQ(storm.windDirection, 30.0f);
    EXPECT_TRUE(storm.patterns.empty());
    // Later changes of the weather in force show through.
    config.weather.fogEnabled = false;
    EXPECT_FALSE(config.weatherUnderStorm(true).fogEnabled);
    EXPECT_EQ(config.weather.patterns.size(), 2u);
}

TEST(WeatherChoice, ANewHuntStartsFromTheConfiguredWeather)
{
    KRGameConfiguration config;
    config.configuredWeather.type = KRGameConfiguration::WeatherConfig::Rain;
    config.weather.type = KRGameConfiguration::WeatherConfig::Snow;
    EXPECT_EQ(&config.weatherForHunt(), &config.weather);
    EXPECT_EQ(config.weather, config.configuredWeather);
}

TEST(IntroLayers, ResolvesTheLayersInOrder)
{
    const json keyframes = json::array({{{"t", 0}}});
    const json newKeyframes = json::array({{{"t", 1}}, {{"t", 2}}});
    const struct {
        const char* name;
        json base, first, second, expected;
    } cases[] = {
        {"no keyframes", {{"enabled", true}}, json(), json(), json()},
        {"switched off", {{"enabled", false}, {"keyframes", keyframes}}, json(), json(), json()},
        {"base alone", {{"keyframes", keyframes}}, json(), json(), {{"keyframes", keyframes}}},
        {"base not an object", json::array(), {{"keyframes", keyframes}}, json(), {{"keyframes", keyframes}}},
        {"new keyframes drop the old duration", {{"keyframes", keyframes}, {"duration", 12}},
         {{"keyframes", newKeyframes}}, json(), {{"keyframes", newKeyframes}}},
        {"an overlay keeps its own duration", {{"keyframes", keyframes}, {"duration", 12}},
         {{"keyframes", newKeyframes}, {"duration", 4}}, json(), {{"keyframes", newKeyframes}, {"duration", 4}}},
        {"groups never reach the result", {{"keyframes", keyframes}}, {{"groups", {"v1"}}, {"title", "x"}}, json(),
         {{"keyframes", keyframes}, {"title", "x"}}},
        {"an overlay switches the intro off", {{"keyframes", keyframes}}, json(), {{"enabled", false}}, json()},
        {"null removes a member", {{"keyframes", keyframes}, {"title", "x"}}, {{"title", nullptr}}, json(),
         {{"keyframes", keyframes}}},
        {"the second overlay wins", {{"keyframes", keyframes}}, {{"title", "mod"}}, {{"title", "map"}},
         {{"keyframes", keyframes}, {"title", "map"}}},
        {"empty overlays are skipped", {{"keyframes", keyframes}}, json::object(), json::array({1}), {{"keyframes", keyframes}}},
        {"empty keyframes", {{"keyframes", json::array()}}, json(), json(), json()},
    };
    for (const auto& c : cases) EXPECT_EQ(KRIntroLayers::resolve(c.base, c.first, c.second), c.expected) << c.name;
}

TEST(IntroLayers, TheSessionIntroUsesTheConfigurationsLayers)
{
    const json keyframes = json::array({{{"t", 0}}});
    KRGameConfiguration config;
    config.cinematic.block = {{"keyframes", keyframes}};
    config.modCinematic = {{"title", "mod"}};
    config.map.cinematic = {{"speed", 2}};
    EXPECT_EQ(config.sessionCinematic(), (json{{"keyframes", keyframes}, {"title", "mod"}, {"speed", 2}}));
    config.cinematic.everyIntroOff = true;
    EXPECT_TRUE(config.sessionCinematic().is_null());
}

} // namespace
