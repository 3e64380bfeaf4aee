// The sample world generator: its folder loads with the legacy readers, and the program,
// pointed at its configuration, loads the world headless.
#include "ScopedTextureDevice.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/ChildProcess.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"
#include "world/core/KRWorldModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testing::HasSubstr;

struct SampleWorldTest : testing::Test {
    krtest::TempDirectory folder;

    void SetUp() override
    {
        const krtest::ChildResult result = krtest::runChild(KR_SAMPLE_WORLD_TOOL, {.args = {folder.path().string()}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }
};

TEST_F(SampleWorldTest, WorldLoadsWithTheLegacyReaders)
{
    krtest::ScopedTextureDevice textures;
    krtest::ModelDeviceScope models;   // the world models' drawable geometry
    auto rsc = std::make_shared<V2MapRscFile>(textures.device, KRMapType::Small, (folder / "maps/sample.rsc").string(),
                                              folder.path().string());
    EXPECT_EQ(rsc->getTextureCount(), 3);
    ASSERT_EQ(rsc->getWorldModelCount(), 1);
    ASSERT_NE(rsc->getWorldModel(0), nullptr);
    EXPECT_FLOAT_EQ(rsc->getWorldModel(0)->foliageShare, 0.5f);   // a foliage crown on a trunk
    EXPECT_NE(rsc->getSkyForTimeOfDay(2), rsc->getDaySky());
    EXPECT_EQ(rsc->getFogCount(), 1);
    EXPECT_EQ(rsc->getWaterCount(), 1);
    EXPECT_EQ(rsc->randomSounds().size(), 1u);
    EXPECT_EQ(rsc->getAmbientAreaCount(), 1);

    const V2MapFile map(KRMapType::Small, (folder / "maps/SAMPLE.MAP").string(), rsc, false);
    EXPECT_GT(map.getInterpolatedGroundHeight(128 * 16.0f, 128 * 16.0f), map.getInterpolatedGroundHeight(8.0f, 8.0f));
    int trees = 0;
    for (int cell = 0; cell < map.getWidth() * map.getHeight(); ++cell) {
        if (map.getObjectAt(cell) != 0) continue;
        ++trees;
        EXPECT_FLOAT_EQ(map.getObjectHeightAt(cell), map.getTerrainHeightAt(cell)) << "the tree at cell " << cell << " stands on the ground";
    }
    EXPECT_GT(trees, 0);

    const V2CarFile creature((folder / "models/CREATURE.CAR").string());
    for (const char* clip : {"WALK", "RUN", "DIE"}) {
        EXPECT_NE(creature.getAnimationByName(clip).lock(), nullptr) << clip;
    }
    for (const char* image : {"game/images/particles/fog_noise.png", "game/images/particles/fog_flow.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / image)) << image << " where the configuration reaches it";
    }
}

TEST_F(SampleWorldTest, ProgramLoadsTheWorldHeadless)
{
    const krtest::ChildResult result =
        krtest::runChild(krtest::tarvokBinary(), {.args = {"--headless", "--config", (folder / "config.json").string()},
                                                  .env = {{"KR_EXIT_AFTER", "1"}}});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_THAT(result.out, HasSubstr("[V2MapRscFile] texture_count=3, model_count=1, type=Small"));
    EXPECT_THAT(result.out, HasSubstr("[Session] World loaded: Sample Island (3 terrain textures, 1 world models"));
}

} // namespace
