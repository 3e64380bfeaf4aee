// What a loaded resource file makes of its world objects and skies beyond the raw blocks: the
// models' parts and sway rigs, HD skins and foliage weights from the HD folder, and the cloud
// modes installed on the skies.
#include "ScopedTextureDevice.h"
#include "ai/core/KRObjectFootprint.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRBoneSway.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/assets/V2Sky.h"
#include "render/core/KRGeneratedClouds.h"
#include "support/LegacyRscWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>

namespace {

using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using testing::HasSubstr;
using testing::Not;

struct RscObjectsFixture : testing::Test {
    krtest::TempDirectory folder;
    krtest::ScopedTextureDevice textures;
    krtest::ModelDeviceScope models;   // the world models' drawable geometry
    std::string log;

    std::unique_ptr<V2MapRscFile> load(const LegacyRscWriter& writer, KRMapType type = KRMapType::V2,
                                       const std::string& hdFolder = {})
    {
        const auto path = writer.writeTo(folder / "AREA.RSC");
        testing::internal::CaptureStdout();
        auto rsc = std::make_unique<V2MapRscFile>(textures.device, type, path.string(), folder.path().string(),
                                                  hdFolder);
        log = testing::internal::GetCapturedStdout();
        return rsc;
    }

    void writePng(const std::filesystem::path& path, int side)
    {
        const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(side * side) * 4, 200);
        ASSERT_NE(stbi_write_png(path.string().c_str(), side, side, 4, rgba.data(), side * 4), 0);
    }
};

LegacyRscWriter twoBlocks()
{
    LegacyRscWriter writer(0);
    writer.texture(0x03E0)
        .model(LegacyRscModelWriter::block({8, 8, 8}, 0x7C00))
        .model(LegacyRscModelWriter::block({4, 4, 4}, 0x001F));
    return writer;
}

TEST_F(RscObjectsFixture, PartsTableGivesNamedPivotsAndASwayRig)
{
    LegacyRscModelWriter tree;
    tree.box({-1, 0, -1}, {1, 8, 1}, 0)
        .box({-3, 8, -3}, {3, 12, 3}, 1, LegacyRscModelWriter::kFoliageFace)
        .texture(256, 0x83E0)
        .part("trunk", {0, 0, 0}, -1)
        .part(std::string(40, 'x'), {1, 8, 2}, 0);   // a name filling all 32 bytes
    LegacyRscWriter writer(0);
    writer.texture(1).model(tree).model(LegacyRscModelWriter::block({4, 4, 4}, 1));
    const auto rsc = load(writer);

    const KRWorldModel& model = *rsc->getWorldModel(0);
    ASSERT_EQ(model.parts().size(), 2u);
    EXPECT_EQ(model.parts()[0].name, "trunk");
    EXPECT_EQ(model.parts()[0].parent, -1);
    EXPECT_EQ(model.parts()[1].name, std::string(32, 'x'));
    EXPECT_EQ(model.parts()[1].pivot, glm::vec3(2, 16, -4));   // engine axes, doubled
    EXPECT_EQ(model.parts()[1].parent, 0);
    ASSERT_NE(model.boneSway(), nullptr);
    EXPECT_EQ(model.boneSway()->parts.size(), 2u);
    EXPECT_THAT(log, HasSubstr("[BoneSway] 2 parts"));

    EXPECT_TRUE(rsc->getWorldModel(1)->parts().empty());
    EXPECT_EQ(rsc->getWorldModel(1)->boneSway(), nullptr);
}

TEST_F(RscObjectsFixture, BoundingModelsWithoutFoliageGetWallFootprints)
{
    constexpr std::int32_t kBounding = 0x10;
    LegacyRscModelWriter leafyHut;
    leafyHut.box({-40, 0, -40}, {40, 100, 40}, 0, LegacyRscModelWriter::kFoliageFace).texture(256, 0x8001);
    LegacyRscWriter writer(0);
    writer.texture(1)
        .model(LegacyRscModelWriter::block({80, 100, 80}, 1).info(7, kBounding))    // ±5 world units
        .model(LegacyRscModelWriter::block({160, 100, 160}, 1))                     // not bounding
        .model(LegacyRscModelWriter::block({160, 20, 160}, 1).info(7, kBounding))   // below the wall band
        .model(leafyHut.info(7, kBounding))
        .model(LegacyRscModelWriter::block({48, 100, 48}, 1).info(7, kBounding));   // ±3 world units
    const auto rsc = load(writer);

    const KRObjectFootprint* hut = rsc->getWorldModel(0)->footprint();
    ASSERT_NE(hut, nullptr);
    EXPECT_GT(hut->reach, std::sqrt(50.0f));
    EXPECT_LT(hut->reach, std::sqrt(50.0f) + 2.0f * 2.0f);
    const KRFootprintVertical body{3.0f, 10.0f};
    EXPECT_TRUE(hut->solidAt({5.5f, 0.0f}, body));    // the walls
    EXPECT_TRUE(hut->solidAt({-4.5f, 0.0f}, body));
    EXPECT_FALSE(hut->solidAt({0.0f, 0.0f}, body));   // inside, under the roof
    for (int plain : {1, 2, 3}) {
        EXPECT_EQ(rsc->getWorldModel(plain)->footprint(), nullptr) << plain;
    }
    ASSERT_NE(rsc->getWorldModel(4)->footprint(), nullptr);
    EXPECT_LT(rsc->getWorldModel(4)->footprint()->reach, hut->reach);
    EXPECT_FLOAT_EQ(rsc->getMaxFootprintReach(), hut->reach);

    EXPECT_FLOAT_EQ(load(twoBlocks())->getMaxFootprintReach(), 0.0f);
}

TEST_F(RscObjectsFixture, MirroredAnimationDepthKeepsTheSmallestValueInRange)
{
    LegacyRscWriter writer(0);
    writer.texture(1).model(LegacyRscModelWriter::block({4, 4, 4}, 1).animation(5, {{1, 2, -32768}, {0, 0, 32767}}));
    const auto rsc = load(writer);
    const auto& data = rsc->getWorldModel(0)->animation()->data();
    EXPECT_EQ(data[2], 32767);
    EXPECT_EQ(data[5], -32767);
}

TEST_F(RscObjectsFixture, HDFolderGivesSkinsTheirCompanionFiles)
{
    const std::filesystem::path hd = folder / "hd";
    std::filesystem::create_directories(hd);
    writePng(hd / "OBJ001.PNG", 4);
    writePng(hd / "OBJ001_normal.png", 4);
    writePng(hd / "OBJ000_material.png", 4);   // no albedo for object 0: not attached

    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        KRTexture::setHDSurfaceMaterialsEnabled(on);
        const auto rsc = load(twoBlocks(), KRMapType::V2, hd.string());

        EXPECT_TRUE(rsc->getWorldModel(0)->skin()->sidecarPaths.hd.empty());
        const KRTexture& skin = *rsc->getWorldModel(1)->skin();
        EXPECT_EQ(skin.sidecarPaths.hd, (hd / "OBJ001.PNG").string());
        EXPECT_EQ(skin.sidecarPaths.normal, (hd / "OBJ001_normal.png").string());
        EXPECT_TRUE(skin.sidecarPaths.material.empty());
        EXPECT_EQ(skin.isHDApplied(), on);
        EXPECT_THAT(log, HasSubstr("[V2MapRscFile] HD objects: 1 of 2 models from " + hd.string()));
        if (on) {
            EXPECT_THAT(log, Not(HasSubstr("(inactive: HD Surface Materials is off)")));
        } else {
            EXPECT_THAT(log, HasSubstr("(inactive: HD Surface Materials is off)"));
        }
        KRTexture::setHDSurfaceMaterialsEnabled(false);
        EXPECT_FALSE(skin.isHDApplied());
    }
}

TEST_F(RscObjectsFixture, FoliageWeightsAreReadPerObjectAndUnreadableOnesNamed)
{
    const std::filesystem::path hd = folder / "hd";
    std::filesystem::create_directories(hd);
    writePng(hd / "OBJ000_weights.png", 8);
    krtest::writeFile(hd / "OBJ001_weights.PNG", "not an image");
    const auto rsc = load(twoBlocks(), KRMapType::V2, hd.string());

    // The image is opaque everywhere: every drawable vertex of the block is painted.
    const std::size_t vertices = rsc->getWorldModel(0)->getGeometry()->GetVertices().size();
    ASSERT_GT(vertices, 0u);
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Foliage weights: object 0, " + std::to_string(vertices) +
                               " vertices painted"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Foliage weights " + (hd / "OBJ001_weights.PNG").string() +
                               " could not be read"));
    EXPECT_THAT(log, HasSubstr("[V2MapRscFile] Foliage weights on 1 model(s) from " + hd.string()));

    load(twoBlocks(), KRMapType::V2, (folder / "missing").string());
    EXPECT_THAT(log, Not(HasSubstr("Foliage weights")));
    EXPECT_THAT(log, Not(HasSubstr("HD objects")));
}

TEST_F(RscObjectsFixture, CloudModeReachesEverySkyWithDerivedColours)
{
    const auto rsc = load(twoBlocks());
    rsc->setCloudMode(KRCloudModeGenerated, {"cumulus", "Cumulus"}, 0.5f, 42, 0.6f);
    ASSERT_NE(rsc->getGeneratedClouds(), nullptr);
    EXPECT_EQ(rsc->getGeneratedClouds()->layers().size(), 2u);
    EXPECT_FLOAT_EQ(rsc->getGeneratedClouds()->renderScale(), 0.5f);
    EXPECT_EQ(rsc->getGeneratedClouds()->cloudSeed(), 42u);
    for (int timeOfDay : {0, 1, 2}) {
        const V2Sky& sky = *rsc->getSkyForTimeOfDay(timeOfDay);
        EXPECT_EQ(sky.cloudMode(), KRCloudModeGenerated);
        EXPECT_TRUE(sky.hasDerivedColors());
    }
    KRGeneratedClouds* clouds = rsc->getGeneratedClouds();
    rsc->setCloudMode(KRCloudModeGenerated, {}, 1.0f, 7, 0.5f);
    EXPECT_EQ(rsc->getGeneratedClouds(), clouds);   // the renderer is kept and given the new stack
    EXPECT_EQ(clouds->layers().size(), KRCloudLayer::defaultStack().size());

    const auto firstGame = load(LegacyRscWriter(1).texture(1).model(LegacyRscModelWriter::block({4, 4, 4}, 1)),
                                KRMapType::V1);
    firstGame->setCloudMode(KRCloudModeNone, {}, 1.0f, 0, 0.5f);
    EXPECT_EQ(firstGame->getGeneratedClouds(), nullptr);
    EXPECT_EQ(firstGame->getDaySky()->cloudMode(), KRCloudModeNone);
    EXPECT_TRUE(firstGame->getDaySky()->hasDerivedColors());
    EXPECT_EQ(firstGame->getCloudMode(), KRCloudModeNone);
}

} // namespace
