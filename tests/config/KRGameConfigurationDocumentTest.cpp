// The document that toJson builds: the defaults byte for byte, sparse and conditional keys,
// and paths made relative to the base folder again.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "config/KRGameConfiguration.h"
#include "support/SourceTree.h"

using nlohmann::json;

namespace {

std::string goldenPath(const char* name)
{
    return krtest::sourcePath(std::string("tests/config/golden/") + name).string();
}

// The golden text; with KR_UPDATE_GOLDEN set, `actual` is written as the new golden text first.
std::string goldenText(const char* name, const std::string& actual)
{
    if (std::getenv("KR_UPDATE_GOLDEN")) std::ofstream(goldenPath(name), std::ios::binary) << actual;
    std::ifstream in(goldenPath(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ConfigDocument, DefaultsMatchTheGoldenDocumentByteForByte)
{
    const std::string actual = KRGameConfiguration().toJson().dump(2);
    const std::string golden = goldenText("default-config.json", actual);
    ASSERT_FALSE(golden.empty()) << "golden document missing";
    EXPECT_EQ(actual, golden);
}

TEST(ConfigDocument, DefaultsLeaveOutWhatIsWrittenOnlyWhenSet)
{
    const json document = KRGameConfiguration().toJson();
    EXPECT_EQ(document["basePath"], "");
    for (const char* absent : {"ui", "weapons", "wind", "hunterMovement", "equipment"})
        EXPECT_FALSE(document.contains(absent)) << absent;
    for (const char* absent : {"weather", "overrides", "activeSpawnGroup", "trophyMode", "visibility"})
        EXPECT_FALSE(document["map"].contains(absent)) << absent;
    EXPECT_EQ(document["voice"]["vadThreshold"].dump(), "0.019999999552965164");
    EXPECT_EQ(document["video"]["swayShadowCutoff"].dump(), "0.15000000596046448");
    EXPECT_EQ(document["debug"].size(), 14u);
    EXPECT_FALSE(document["debug"].contains("aiRouteLog"));
    EXPECT_EQ(document["engagement"].size(), 26u);
    const std::string text = document.dump();
    EXPECT_LT(text.find("\"audio\""), text.find("\"basePath\"")) << "keys are sorted";
}

TEST(ConfigDocument, TheUISectionHoldsOnlyWhatDiffersFromItsDefaults)
{
    struct Case {
        std::function<void(KRGameConfiguration&)> change;
        json expected;
    };
    const Case cases[] = {
        {[](KRGameConfiguration& c) { c.ui.wakeUp = false; }, {{"wakeUp", false}}},
        {[](KRGameConfiguration& c) { c.ui.damageTracker = true; }, {{"damageTracker", true}}},
        {[](KRGameConfiguration& c) { c.ui.metricUnits = true; }, {{"units", "metric"}}},
        {[](KRGameConfiguration& c) { c.ui.windIndicator = "/x/WIND.CAR"; }, nullptr},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        c.change(config);
        const json document = config.toJson();
        if (c.expected.is_null()) EXPECT_FALSE(document.contains("ui"));
        else EXPECT_EQ(document["ui"], c.expected);
    }
}

TEST(ConfigDocument, MapVideoAndCameraValuesAreWrittenByName)
{
    KRGameConfiguration config;
    config.map.visibility = 0.35f;
    config.map.clouds = 7;
    config.video.waterReflectionDetail = -1;
    config.camera.aspectRatio = 5;
    json document = config.toJson();
    EXPECT_EQ(document["map"]["visibility"].dump(), "0.3499999940395355");
    EXPECT_EQ(document["map"]["timeOfDay"], "day");
    EXPECT_EQ(document["map"]["clouds"], "generated");
    EXPECT_EQ(document["video"]["waterReflectionDetail"], "high");
    EXPECT_EQ(document["camera"]["aspectRatio"], "Standard");

    config.map.type = 1;
    config.map.timeOfDay = 2;
    document = config.toJson();
    EXPECT_EQ(document["map"]["type"], "V1");
    EXPECT_FALSE(document["map"].contains("timeOfDay"));
    EXPECT_FALSE(document["map"].contains("visibility"));
    config.map.type = 9;
    EXPECT_EQ(config.toJson()["map"]["type"], "V2");
}

TEST(ConfigDocument, PathsAreMadeRelativeByWholePathComponents)
{
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/games/base", "/games/base/images/load.png", "images/load.png"},
        {"/games/base", "/games/base//load.png", "/load.png"},        // only one separator is dropped
        {"/games/base", "/games/base2/load.png", "/games/base2/load.png"}, // another folder that shares the prefix
        {"/games/base", "/other/games/base/load.png", "/other/games/base/load.png"},
        {"runtime/vkr/", "runtime/vkr/images/load.png", "images/load.png"},
        {"", "/abs/load.png", "abs/load.png"},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        config.basePath = c.base;
        config.video.loadingImagePath = c.path;
        EXPECT_EQ(config.toJson()["video"]["images"]["loading"], c.expected) << c.base << " | " << c.path;
    }
}

TEST(ConfigDocument, TheKeptWeatherAndWeaponsDocumentsAreWrittenBackUnchanged)
{
    KRGameConfiguration config;
    config.mapWeatherJson = {{"type", "rain"}, {"unknownKey", 1}};
    config.weaponsJson = {{"Rifle", {{"rounds", 5}, {"custom", "kept"}}}};
    config.modHunterMovement = {{"runSpeed", 50}};
    config.weather.windStrength = 0.3f;
    const json document = config.toJson();
    EXPECT_EQ(document["map"]["weather"], config.mapWeatherJson);
    EXPECT_EQ(document["weapons"], config.weaponsJson);
    EXPECT_EQ(document["hunterMovement"], config.modHunterMovement);
    EXPECT_EQ(document["wind"]["strength"].dump(), "0.30000001192092896");
    EXPECT_EQ(document["wind"]["enabled"], true);
}

} // namespace
