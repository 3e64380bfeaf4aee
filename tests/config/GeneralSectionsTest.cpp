// The small sections: engagement clamps, debug and system switches, audio and voice, static
// objects, creature spacing, shot feedback and the hunter body tuning.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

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

} // namespace
