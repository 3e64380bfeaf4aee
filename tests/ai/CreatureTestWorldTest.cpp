#include "support/CreatureTestWorld.h"

#include "ai/KRCreatureRecordLoader.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/FrameRunner.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/RecordingTrailMap.h"
#include "support/ScriptedStructureFootprint.h"
#include "support/TempDirectory.h"

#include "platform/KRClock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using krtest::CreatureTestWorld;
using Map = CreatureTestWorld::Map;

struct LoadedMap {
    std::shared_ptr<V2MapRscFile> resources;
    std::shared_ptr<V2MapFile> map;
};

LoadedMap loadWorldMap(const CreatureTestWorld& world, Map which, const krtest::TempDirectory& folder,
                       KRRhiDevice& device)
{
    const std::filesystem::path path = world.writeMap(which);
    LoadedMap loaded;
    testing::internal::CaptureStdout();
    loaded.resources = std::make_shared<V2MapRscFile>(device, CreatureTestWorld::mapType(which),
                                                      CreatureTestWorld::rscPathOf(path).string(), folder.path().string());
    loaded.map = std::make_shared<V2MapFile>(CreatureTestWorld::mapType(which), path.string(), loaded.resources, false);
    testing::internal::GetCapturedStdout();
    return loaded;
}

} // namespace

TEST(CreatureTestWorld, EveryMapLoadsWithItsFeatures)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    KRTexture::setDevice(&device);
    const CreatureTestWorld world(folder.path());
    for (Map which : CreatureTestWorld::kMaps) {
        SCOPED_TRACE(CreatureTestWorld::mapName(which));
        const LoadedMap loaded = loadWorldMap(world, which, folder, device);
        const V2MapFile& map = *loaded.map;
        ASSERT_EQ(map.getWidth(), CreatureTestWorld::side(which));
        EXPECT_EQ(loaded.resources->getWorldModelCount(), 1);
        const int side = map.getWidth();
        EXPECT_EQ(map.getRawHeightAt(5 * side), CreatureTestWorld::kGround);
        switch (which) {
        case Map::Flat:
        case Map::Large:
            EXPECT_EQ(map.getRawHeightAt(side - 5 + (side - 5) * side), CreatureTestWorld::kGround);
            EXPECT_FALSE(map.hasWaterAt(side / 2, side / 2));
            break;
        case Map::Slopes:
            EXPECT_LT(map.getRawHeightAt(20), map.getRawHeightAt(100));
            EXPECT_EQ(map.getRawHeightAt(140), map.getRawHeightAt(150));
            EXPECT_GE(map.getRawHeightAt(170) - map.getRawHeightAt(169), 8);
            EXPECT_GT(map.getInterpolatedSlopeAngle(170 * 16.0f, 50 * 16.0f), map.getInterpolatedSlopeAngle(50 * 16.0f, 50 * 16.0f));
            break;
        case Map::Water:
            EXPECT_EQ(loaded.resources->getWaterCount(), 1);
            EXPECT_TRUE(map.hasWaterAt(128, 128));
            EXPECT_FALSE(map.hasWaterAt(CreatureTestWorld::kLakeMin - 1, 128));
            EXPECT_FLOAT_EQ(map.getWaterDepth(128, 128, loaded.resources.get()),
                            (CreatureTestWorld::kWaterLevel - CreatureTestWorld::kLakeBed) * map.getHeightmapScale());
            break;
        case Map::NoWayAndBlocked:
            EXPECT_TRUE(map.isNoWayAt(CreatureTestWorld::kNoWayColumn, 100));
            EXPECT_FALSE(map.isNoWayAt(CreatureTestWorld::kNoWayColumn, 10));
            EXPECT_EQ(map.getObjectAt(60 + CreatureTestWorld::kBlockedRow * side), CreatureTestWorld::kBlockObject);
            break;
        case Map::ObjectWall:
            for (int y : {64, 128, 191}) {
                EXPECT_EQ(map.getObjectAt(CreatureTestWorld::kWallColumn + y * side), CreatureTestWorld::kBlockObject);
            }
            EXPECT_NE(map.getObjectAt(CreatureTestWorld::kWallColumn + 63 * side), CreatureTestWorld::kBlockObject);
            break;
        }
    }
    KRTexture::setDevice(nullptr);
}

TEST(CreatureTestWorld, ModelHasEveryClipWithASoundAndEveryArchetypeLoads)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const CreatureTestWorld world(folder.path());
    testing::internal::CaptureStdout();
    const auto model = std::make_shared<V2CarFile>(world.writeModel().string());
    testing::internal::GetCapturedStdout();
    for (const char* clip : CreatureTestWorld::kClips) {
        EXPECT_TRUE(model->hasAnimation(clip)) << clip;
        EXPECT_NE(model->createSoundForAnimation(clip), nullptr) << clip;
    }

    KRCreatureRecordLoader::Context context;
    context.modelName = "CREATURE";
    context.modelHasClip = [&](const std::string& clip) { return model->hasAnimation(clip); };
    for (BehaviorType archetype : CreatureTestWorld::kArchetypes) {
        const nlohmann::json json = CreatureTestWorld::record(archetype);
        testing::internal::CaptureStdout();
        const KRCreatureRecordLoader::Result result = KRCreatureRecordLoader::load(json, context);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(result.record) << json.dump() << ": " << result.error;
        const ClassicAIConfig& config = result.record->config;
        EXPECT_EQ(config.behaviorType, archetype) << json.dump();
        EXPECT_EQ(config.name, json["name"]);
        EXPECT_EQ(config.walkAnim, "WALK");
        EXPECT_EQ(config.swimAnim, "SWIM");
    }
}

TEST(CreatureTestWorld, FrameRunnerStepsTheClockBeforeEachFramesCallbacks)
{
    std::vector<std::string> log;
    {
        krtest::FrameRunner runner(10.0, 0.5);
        runner.each([&](const krtest::FrameRunner::Frame& frame) {
                  log.push_back("a" + std::to_string(frame.index) + "@" + std::to_string(krClockSeconds()));
              })
            .each([&](const krtest::FrameRunner::Frame& frame) {
                log.push_back("b" + std::to_string(frame.index) + "@" + std::to_string(frame.now));
            });
        runner.run(2);
        runner.run(1);
        EXPECT_EQ(runner.framesRun(), 3);
        EXPECT_DOUBLE_EQ(runner.now(), 11.5);
    }
    const std::vector<std::string> expected = {"a0@10.500000", "b0@10.500000", "a1@11.000000",
                                               "b1@11.000000", "a2@11.500000", "b2@11.500000"};
    EXPECT_EQ(log, expected);
}

// The recording stand-ins of the world's services answer from any thread.
TEST(CreatureTestWorld, TrailAndStructureStandInsRecordWhatTheyAreAsked)
{
    krtest::RecordingTrailMap trail;
    std::thread([&] { trail.queueStamp(1.0f, 2.0f, 3.0f, 0.5f); }).join();
    trail.queueStamp(4.0f, 5.0f, 6.0f, 1.0f, TrailStampType::Drag);
    const std::vector<krtest::RecordingTrailMap::Stamp> stamps = {{1.0f, 2.0f, 3.0f, 0.5f, TrailStampType::Walk},
                                                                  {4.0f, 5.0f, 6.0f, 1.0f, TrailStampType::Drag}};
    EXPECT_EQ(trail.stamps(), stamps);

    krtest::ScriptedStructureFootprint building;
    building.floor({{0, 0}, {10, 10}}, 40.0f).floor({{0, 0}, {20, 20}}, 10.0f).wall({{9, 0}, {10, 10}});
    const KRStructureFootprint& footprint = building;
    EXPECT_EQ(footprint.floorAt({5, 5}), 40.0f);
    EXPECT_EQ(footprint.floorAt({15, 5}), 10.0f);
    EXPECT_EQ(footprint.floorAt({25, 5}), std::nullopt);
    EXPECT_TRUE(footprint.bodyBlocked({9.5f, 5}, 4.0f, 40.0f, 17.0f));
    EXPECT_FALSE(footprint.bodyBlocked({5, 5}, 4.0f, 40.0f, 17.0f));
    EXPECT_EQ(footprint.nextWaypoint({0, 0}, {3, 4}, 3.0f, 4.0f), glm::vec2(3, 4));
    const std::vector<std::string> calls = {"floorAt", "floorAt", "floorAt", "bodyBlocked", "bodyBlocked", "nextWaypoint"};
    EXPECT_EQ(building.calls(), calls);
}
