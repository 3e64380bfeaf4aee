// The last sections of the written document: each of "wind", "log", "mods", "difficulty" and
// "hunterMovement" only when it differs from an absent section; "input" always.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;

namespace {

const char* const kTailSections[] = {"wind", "log", "input", "mods", "difficulty", "hunterMovement"};

struct TailCase {
    const char* name;
    std::function<void(KRGameConfiguration&)> change;
    json expected; // the tail sections written
};

TEST(TailSections, WrittenOnlyWhenTheyDifferFromAnAbsentSection)
{
    const json defaultInput = {{"preset", "Modern"},
                               {"mouseSensitivity", 1.0},
                               {"invertMouseY", false},
                               {"gamepadSensitivity", 1.0},
                               {"gamepadDeadzone", static_cast<double>(0.18f)}};
    const auto withInput = [&](json sections) {
        sections["input"] = defaultInput;
        return sections;
    };
    const TailCase cases[] = {
        {"defaults", [](KRGameConfiguration&) {}, withInput(json::object())},
        {"wind 0.3",
         [](KRGameConfiguration& c) {
             c.weather.windStrength = 0.3f;
             c.weather.windDirection = 90.0f;
         },
         withInput({{"wind", {{"enabled", true}, {"strength", static_cast<double>(0.3f)}, {"directionAngle", 90.0}}}})},
        {"wind read from a block keeps its sway settings",
         [](KRGameConfiguration& c) {
             c.weather.windStrength = 0.5f;
             c.modelWind.windBlockPresent = true;
             c.modelWind.wind.speed = 3.0f;
             c.modelWind.wind.minInstances = 7;
         },
         withInput({{"wind",
                     {{"enabled", false}, {"strength", 0.5}, {"directionAngle", 0.0}, {"speed", 3.0},
                      {"gustSpeedScale", static_cast<double>(1.8f)}, {"gustAmpScale", static_cast<double>(0.6f)},
                      {"tremorScale", 1.0}, {"swayFraction", static_cast<double>(0.026f)}, {"minInstances", 7}}}})},
        {"negative wind", [](KRGameConfiguration& c) { c.weather.windStrength = -1.0f; }, withInput(json::object())},
        {"not-a-number wind", [](KRGameConfiguration& c) { c.weather.windStrength = std::nanf(""); }, withInput(json::object())},
        {"shots off", [](KRGameConfiguration& c) { c.logConfig.shots = false; },
         withInput({{"log", {{"detail", {{"shots", false}, {"hits", true}, {"packets", true}, {"assets", true}}}}}})},
        {"error log only", [](KRGameConfiguration& c) { c.logConfig.errors = "errors.log"; },
         withInput({{"log", {{"errors", "errors.log"}}}})},
        {"all log paths",
         [](KRGameConfiguration& c) { c.logConfig = {.console = "c", .errors = "e", .startup = "s", .network = "n"}; },
         withInput({{"log", {{"console", "c"}, {"errors", "e"}, {"startup", "s"}, {"network", "n"}}}})},
        {"aggression 1.5", [](KRGameConfiguration& c) { c.aiAggression = 1.5f; },
         withInput({{"difficulty", {{"aiSensitivity", 1.0}, {"aiAggression", 1.5}}}})},
        {"sensitivity -2", [](KRGameConfiguration& c) { c.aiSensitivity = -2.0f; },
         withInput({{"difficulty", {{"aiSensitivity", -2.0}, {"aiAggression", 1.0}}}})},
        {"mod setting values", [](KRGameConfiguration& c) { c.modSettingValues["tools"]["loud"] = true; },
         withInput({{"mods", {{"tools", {{"loud", true}}}}}})},
        {"a mod without values", [](KRGameConfiguration& c) { c.modSettingValues["tools"]; }, withInput(json::object())},
        {"hunter movement object", [](KRGameConfiguration& c) { c.modHunterMovement = {{"walkSpeed", 2}}; },
         withInput({{"hunterMovement", {{"walkSpeed", 2}}}})},
        {"hunter movement array", [](KRGameConfiguration& c) { c.modHunterMovement = json::array({1}); }, withInput(json::object())},
        {"some bindings",
         [](KRGameConfiguration& c) {
             c.input.bindings.clear();
             c.input.bindings[KRInputAction::Scoreboard] = KRKeyBinding{.primary = 258};
             c.input.bindings[KRInputAction::Chat] = KRKeyBinding{.primary = 84};
         },
         [&] {
             json sections = withInput(json::object());
             const json unbound = {{"secondary", "None"}, {"mouse", "None"}, {"gamepad", "None"}, {"gamepadAxis", "None"}};
             json chat = unbound, scoreboard = unbound;
             chat["primary"] = "T";
             scoreboard["primary"] = "TAB";
             sections["input"]["bindings"] = {{"chat", chat}, {"scoreboard", scoreboard}};
             return sections;
         }()},
    };
    for (const TailCase& c : cases) {
        KRGameConfiguration config;
        config.input.bindings.clear();
        c.change(config);
        const json document = config.toJson();
        json tail = json::object();
        for (const char* key : kTailSections)
            if (document.contains(key)) tail[key] = document[key];
        EXPECT_EQ(tail, c.expected) << c.name << "\n" << tail.dump(1);
    }
}

TEST(TailSections, ASavedFileReadsBackToTheSameValues)
{
    krtest::TempDirectory folder;
    const std::string path = configtest::writeConfig(folder, configtest::withBase());
    KRGameConfiguration config;
    ASSERT_TRUE(configtest::loadCaptured(config, path).ok);
    config.weather.windStrength = 0.7f;
    config.weather.windDirection = 45.0f;
    config.logConfig = {.console = "console.log", .network = "net.log", .hits = false};
    config.aiSensitivity = 0.5f;
    config.aiAggression = -1.25f;
    config.modSettingValues["tools"]["whistle"] = {{"primary", "H"}};
    configtest::captured([&] { ASSERT_TRUE(config.save(path)); });

    KRGameConfiguration reloaded;
    ASSERT_TRUE(configtest::loadCaptured(reloaded, path).ok);
    EXPECT_EQ(reloaded.weather.windStrength, 0.7f);
    EXPECT_EQ(reloaded.weather.windDirection, 45.0f);
    EXPECT_EQ(reloaded.logConfig, config.logConfig);
    EXPECT_EQ(reloaded.aiSensitivity, 0.5f);
    EXPECT_EQ(reloaded.aiAggression, -1.25f);
    EXPECT_EQ(reloaded.modSettingValues, config.modSettingValues);
    EXPECT_EQ(reloaded.input, config.input);
}

} // namespace
