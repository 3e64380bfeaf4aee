// The small sections: engagement clamps, debug and system switches, audio and voice, static
// objects, creature spacing, shot feedback and the hunter body tuning.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/core/KRConfigSection.h"

using nlohmann::json;
using configtest::captured;

namespace {

TEST(EngagementSection, ClampsToRangesWhoseLowerBoundIsAnotherField)
{
    struct Case {
        json section;
        float merge, split, holdMin, holdMax, engage;
    };
    const Case cases[] = {
        {{{"mergeTiles", 0.5}}, 1, 18, 6, 10, 14},
        {{{"mergeTiles", 500}}, 200, 18, 6, 10, 14},      // the kept split distance is not brought into range
        {{{"mergeTiles", 40}, {"splitTiles", 30}}, 40, 40, 6, 10, 14},
        {{{"holdMinTiles", 50}, {"holdMaxTiles", 20}, {"engageTiles", 10}}, 12, 18, 50, 50, 50},
        {{{"mergeTiles", 80}}, 80, 18, 6, 10, 14},        // a kept value is not clamped again
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        captured([&] { config.parseEngagementConfig({{"engagement", c.section}}); });
        const auto& e = config.engagement;
        EXPECT_EQ(std::vector<float>({e.mergeTiles, e.splitTiles, e.holdMinTiles, e.holdMaxTiles, e.engageTiles}),
                  std::vector<float>({c.merge, c.split, c.holdMin, c.holdMax, c.engage}))
            << c.section.dump();
    }
    KRGameConfiguration config;
    const std::string out = captured([&] { config.parseEngagementConfig({{"engagement", {{"peakAt", 0}, {"enabled", "yes"}}}}); });
    EXPECT_EQ(config.engagement.peakAt, 0.05f);
    EXPECT_FALSE(config.engagement.enabled);
    EXPECT_NE(out.find("[Config] Engagement director off: budget 3 + 1.5 a player, clusters 12/18 tiles"), std::string::npos);
}

TEST(DebugAndSystemSections, LiteralDefaultsApplyWheneverTheSectionExists)
{
    KRGameConfiguration config;
    config.parseDebugConfig({{"debug", json::object()}});
    EXPECT_TRUE(config.worldAreaFog);
    EXPECT_EQ(config.toJson()["debug"]["worldAreaFog"], true);

    config.creatorsMode = true;
    config.showTermsOnLaunch = true;
    config.parseSystemConfig({{"system", json::object()}});
    EXPECT_FALSE(config.creatorsMode);
    EXPECT_TRUE(config.showTermsOnLaunch) << "the terms switch keeps";
    EXPECT_FALSE(config.toJson()["system"].contains("showTermsOnLaunch"));
}

TEST(AudioAndVoiceSections, WordsAreExactAndVolumesClamped)
{
    KRGameConfiguration config;
    config.parseAudioConfig({{"audio", {{"master", 3}, {"spatialMode", "Headphones"}}}});
    config.parseVoiceConfig({{"voice", {{"mode", "anything"}, {"vadThreshold", 0}, {"volume", -1}}}});
    EXPECT_EQ(config.audio.master, 1.0f);
    EXPECT_FALSE(config.audio.headphones);
    EXPECT_TRUE(config.voice.pushToTalk);
    EXPECT_EQ(config.voice.vadThreshold, 0.001f);
    EXPECT_EQ(config.voice.volume, 0.0f);
    const json document = config.toJson();
    EXPECT_EQ(document["audio"]["spatialMode"], "speakers");
    EXPECT_EQ(document["voice"]["mode"], "pushToTalk");
}

TEST(StaticObjectsSection, EntriesAreReadWithTheirShapesAndBadOnesDropped)
{
    KRGameConfiguration config;
    const json objects = json::array({
        {{"file", "/m/rock.glb"}, {"position", {{"type", "ground"}, {"x", 1}, {"y", 50}, {"z", 2}}}, {"scale", 2},
         {"rotation", 90}, {"collision", {{"shape", "Box"}}}},
        {{"file", "/m/tree.glb"}, {"scale", {1, 2}}, {"rotation", {1, 2, 3}}, {"animation", "sway"},
         {"collision", {{"enabled", true}, {"shape", "solid"}, {"material", "wood"}}}},
        {{"position", {{"x", 1}}}},
        "not an object",
    });
    const std::string out = captured([&] { config.parseStaticObjectsConfig({{"objects", objects}}); });
    ASSERT_EQ(config.staticObjects.size(), 2u);
    const ConfigStaticObject& rock = config.staticObjects[0];
    EXPECT_EQ(rock.position, glm::vec3(1, 0, 2));
    EXPECT_EQ(rock.scale, glm::vec3(2));
    EXPECT_EQ(rock.rotation, glm::vec3(0, 90, 0));
    EXPECT_EQ(rock.collisionShape, ConfigStaticObject::Mesh);
    const ConfigStaticObject& tree = config.staticObjects[1];
    EXPECT_EQ(tree.scale, glm::vec3(1));
    EXPECT_EQ(tree.rotation, glm::vec3(1, 2, 3));
    EXPECT_EQ(tree.collisionShape, ConfigStaticObject::Solid);
    EXPECT_NE(out.find("anim=sway collision=wood"), std::string::npos);
    EXPECT_EQ(out.find("collision=default"), std::string::npos) << "collision off: its material is not logged";
    std::size_t dropped = 0;
    for (std::size_t at = out.find("missing 'file' field"); at != std::string::npos; at = out.find("missing 'file' field", at + 1))
        ++dropped;
    EXPECT_EQ(dropped, 2u) << out;
    EXPECT_NE(out.find("[Config] Loaded 2 static object(s)"), std::string::npos);

    config.parseStaticObjectsConfig({{"objects", json::object()}});
    EXPECT_EQ(config.staticObjects.size(), 2u) << "an object in place of the array leaves the list";
    config.parseStaticObjectsConfig({{"objects", json::array()}});
    EXPECT_TRUE(config.staticObjects.empty());
}

TEST(HunterBodySettings, MovementSwimmingAndFallDamageHoldTheirRanges)
{
    HunterMovementConfig movement;
    movement.applyJson({{"runSpeed", 50}, {"jumpHeight", 0.1}, {"sprintScale", 0.5}, {"walkFraction", 3}, {"hopTakeoffScale", 2}});
    EXPECT_EQ(movement.runSpeed, 20.0f);
    EXPECT_EQ(movement.jumpHeight, 0.25f);
    EXPECT_EQ(movement.sprintScale, 1.0f);
    EXPECT_EQ(movement.walkFraction, 2.55f);
    EXPECT_EQ(movement.hopTakeoffScale, 1.0f);
    movement.runSpeed = std::numeric_limits<float>::quiet_NaN();
    movement.jumpStaminaCost = std::numeric_limits<float>::infinity();
    movement.clamp();
    EXPECT_EQ(movement.runSpeed, 0.5f);
    EXPECT_EQ(movement.jumpStaminaCost, 0.0f);

    HunterSwimmingConfig swimming;
    swimming.applyJson({{"breathSeconds", 0.2}, {"drownAnimation", ""}, {"climbOutHeight", -3}});
    EXPECT_EQ(swimming.breathSeconds, 1.0f);
    EXPECT_EQ(swimming.drownAnimation, "Hr_dead2");
    EXPECT_EQ(swimming.climbOutHeight, 0.0f);

    HunterFallDamageConfig fall;
    fall.applyJson({{"safeHeight", 10}, {"enabled", 0}});
    EXPECT_EQ(fall.lethalHeight, 10.5f);
    EXPECT_TRUE(fall.enabled);
    HunterFallDamageConfig low;
    low.applyJson({{"lethalHeight", 1}});
    EXPECT_EQ(low.lethalHeight, 3.0f);
}

TEST(FeedbackAndSpacingSections, NumbersAreClampedAndOtherTypesIgnored)
{
    KRShotFeedbackConfig feedback;
    KRShotFeedbackConfig::parse({{"feedback", {{"pitchSpread", 0.5}, {"gunKick", "2"}, {"bloodFlow", 0}, {"mess", -1}}}}, feedback);
    EXPECT_EQ(feedback.pitchSpread, 0.25f);
    EXPECT_EQ(feedback.gunKick, 1.0f);
    EXPECT_TRUE(feedback.bloodFlow);
    EXPECT_EQ(feedback.mess, 0.0f);

    KRGameConfiguration config;
    config.parseCreatureSpacingConfig({{"creatureSpacing", {{"setback", 5}, {"enabled", false}}}});
    EXPECT_EQ(config.creatureSpacing.setback, 2.0f);
    EXPECT_FALSE(config.creatureSpacing.enabled);
}

TEST(LogAndDifficultySections, LiteralDefaultsAndClamps)
{
    KRGameConfiguration config;
    config.logConfig.errors = "old.log";
    config.logConfig.hits = false;
    config.parseLogConfig({{"log", {{"console", "c.log"}, {"detail", {{"shots", false}}}}}});
    EXPECT_EQ(config.logConfig.console, "c.log");
    EXPECT_TRUE(config.logConfig.errors.empty()) << "the file names take their literal default";
    EXPECT_FALSE(config.logConfig.shots);
    EXPECT_FALSE(config.logConfig.hits) << "the detail switches keep";
    EXPECT_THROW(config.parseLogConfig({{"log", {{"network", 1}}}}), KRConfigTypeError);

    const std::string out = captured([&] { config.parseDifficultyConfig({{"difficulty", {{"aiSensitivity", 5}}}}); });
    EXPECT_EQ(config.aiSensitivity, 2.0f);
    EXPECT_EQ(config.aiAggression, 1.0f);
    EXPECT_EQ(out, "[Config] Difficulty settings: AI Sensitivity=2, AI Aggression=1\n");
    captured([&] { config.parseDifficultyConfig({{"difficulty", {{"aiAggression", -7.5}, {"aiSensitivity", 0.25}}}}); });
    EXPECT_EQ(config.aiAggression, -2.0f);
    EXPECT_EQ(config.aiSensitivity, 0.25f);
}

TEST(CinematicSection, ResetOnEveryReadAndEveryIntroOffOnlyForStaticConfigurations)
{
    struct Case {
        json document;
        bool staticConfig;
        bool enabled;
        bool everyIntroOff;
        const char* line;
    };
    const Case cases[] = {
        {json::object(), false, false, false, "[Cinematic] Game default: off\n"},
        {{{"cinematic", json::object()}}, true, true, false, "[Cinematic] Game default: on\n"},
        {{{"cinematic", {{"enabled", false}}}}, true, false, true, "[Cinematic] Game default: off (--config: every intro off)\n"},
        {{{"cinematic", {{"enabled", false}}}}, false, false, false, "[Cinematic] Game default: off\n"},
        {{{"cinematic", "on"}}, true, false, false, "[Cinematic] Game default: off\n"},
    };
    for (const Case& c : cases) {
        KRGameConfiguration config;
        config.cinematic.enabled = true;
        config.cinematic.block = {{"layers", 1}};
        config.staticConfig = c.staticConfig;
        const std::string out = captured([&] { config.parseCinematicConfig(c.document); });
        EXPECT_EQ(config.cinematic.enabled, c.enabled) << c.document.dump();
        EXPECT_EQ(config.cinematic.everyIntroOff, c.everyIntroOff) << c.document.dump();
        EXPECT_EQ(out, c.line) << c.document.dump();
        EXPECT_EQ(config.cinematic.block, c.document.is_object() && c.document.contains("cinematic") &&
                                                  c.document["cinematic"].is_object()
                                              ? c.document["cinematic"]
                                              : json());
    }
}

TEST(EquipmentAndProfileSections, KeptAsReadAndLoggedWithTheScore)
{
    KRGameConfiguration config;
    std::string out = captured([&] { config.parseEquipmentConfig({{"equipment", {{"binoculars", true}}}}); });
    EXPECT_EQ(config.equipment, json({{"binoculars", true}}));
    EXPECT_EQ(config.equipmentBase, config.equipment);
    EXPECT_EQ(out, "[Config] Equipment configuration loaded\n");
    captured([&] { config.parseEquipmentConfig({{"equipment", json::array()}}); });
    EXPECT_EQ(config.equipment, json({{"binoculars", true}})) << "another type keeps both";

    out = captured([&] {
        config.parsePlayerProfileConfig({{"playerProfile", {{"name", "Ada"}, {"score", 40}, {"trophies", {json::object()}}}}});
    });
    EXPECT_EQ(out, "[Config] Loaded player profile: Ada (Score: 40, Trophies: 1)\n");
    try {
        config.parsePlayerProfileConfig({{"playerProfile", {{"trophies", {{{"score", "high"}}}}}}});
        ADD_FAILURE() << "a wrongly typed trophy key must fail the read";
    } catch (const KRConfigTypeError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("playerProfile: ", 0), 0u) << e.what();
    }
}

} // namespace
