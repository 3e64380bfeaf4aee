// What a trunk strike shakes loose: dust and litter from 3 to 5 crown clusters, a leaf shower on
// top when the world is wet, nothing without particles or for a tree of no height; and the terrain
// renderer's particle source, through which the trunks' strikes reach the effects.
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"
#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "world/KRFoliagePushField.h"
#include "world/KRParticleSystem.h"
#include "world/KRTreeStrikeEffects.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

namespace tree_strike_effects_test {

using krtest::RecordingDevice;

const glm::vec3 kLeafWater(0.8f, 0.87f, 0.9f);

KRTrunkFlexField::Strike strike(float strength, float heaviness)
{
    return {100.0f, 10.0f, 200.0f, 60.0f, 10.0f, 1.0f, 0.0f, strength, heaviness};
}

struct Counts {
    int puffs = 0, dust = 0, water = 0;
};

Counts census(const KRParticleSystem& particles)
{
    Counts counts;
    for (const KRParticle& p : particles.particles()) {
        if (!p.alive()) continue;
        if (p.type == ParticleType::DustImpact) {
            ++counts.puffs;
        } else if (p.drag == 0.992f && p.gravity == -2.5f) {
            ++counts.dust;
        } else {
            ++counts.water;
        }
    }
    return counts;
}

struct KRTreeStrikeEffectsTest : ::testing::Test {
    RecordingDevice device;
    krtest::TempDirectory folder;
    KRParticleSystem particles{device, 4000};
    float wetness = 0.0f;
    KRTreeStrikeEffects effects{{[this] { return &particles; }, [this] { return wetness; }}};

    KRTreeStrikeEffectsTest()
    {
        const std::string path = (folder.path() / "sheet.png").string();
        const unsigned char texel[4] = {255, 255, 255, 255};
        stbi_write_png(path.c_str(), 1, 1, 4, texel, 4);
        testing::internal::CaptureStdout();
        particles.loadPuffSheets(path, path, path);
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(KRTreeStrikeEffectsTest, ADryStrikeShedsDustAndLitterFromEachCluster)
{
    struct Case {
        float strength, heaviness;
        int clusters, litterPerCluster;
    };
    // clusters 3 + round(2h); litter max(min(round(14 + 30 s (h + 0.5)), 48) / clusters, 2)
    for (const Case& c : {Case{1.0f, 1.0f, 5, 9}, Case{0.0f, 0.0f, 3, 4}, Case{0.5f, 0.25f, 4, 6}}) {
        particles.clear();
        effects.onStrike(strike(c.strength, c.heaviness));
        const Counts counts = census(particles);
        EXPECT_EQ(counts.puffs, 2 * c.clusters) << c.strength << " " << c.heaviness;
        EXPECT_EQ(counts.dust, c.clusters * c.litterPerCluster) << c.strength << " " << c.heaviness;
        EXPECT_EQ(counts.water, 0) << "dry";
    }
}

TEST_F(KRTreeStrikeEffectsTest, AWetWorldAlsoShedsWaterFromTheLeaves)
{
    wetness = 0.04f;
    effects.onStrike(strike(1.0f, 1.0f));
    EXPECT_EQ(census(particles).water, 0) << "below 0.05 counts as dry";

    particles.clear();
    wetness = 0.5f;
    effects.onStrike(strike(1.0f, 1.0f));
    // 5 clusters; drops max(min(round(1.2 × 100 × 0.5), 120) / 5, 2) = 12, splashes 4, mist 5.
    const Counts counts = census(particles);
    EXPECT_EQ(counts.water, 5 * (12 + 4 + 5));
    EXPECT_EQ(counts.puffs, 10);
    int leafColoured = 0;
    for (const KRParticle& p : particles.particles()) {
        if (p.alive() && p.gravity == -22.0f && p.drag == 0.992f) ++leafColoured;
    }
    EXPECT_EQ(leafColoured, 5 * 12) << "the drops fall fast";
}

TEST_F(KRTreeStrikeEffectsTest, NothingFallsWithoutParticlesOrFromATreeOfNoHeight)
{
    KRTrunkFlexField::Strike flat = strike(1.0f, 1.0f);
    flat.tall = 0.0f;
    effects.onStrike(flat);
    EXPECT_EQ(particles.getActiveParticleCount(), 0u);
    KRTreeStrikeEffects orphan({[] { return static_cast<KRParticleSystem*>(nullptr); }, {}});
    orphan.onStrike(strike(1.0f, 1.0f));
    KRTreeStrikeEffects(KRTreeStrikeEffects::Dependencies{}).onStrike(strike(1.0f, 1.0f));
}

TEST_F(KRTreeStrikeEffectsTest, TheRenderersParticleSourceTurnsTrunkStrikesIntoEffects)
{
    krtest::TerrainMapFixture fixture;
    KRGeometry::setShaderDevice(&fixture.device);
    KRSimpleGeometry::setShaderDevice(&fixture.device);
    krtest::LegacyRscWriter rsc(0);
    rsc.texture(1).model(krtest::LegacyRscModelWriter::block({64, 1536, 64}, 1));
    testing::internal::CaptureStdout();
    fixture.loadResources(rsc);
    krtest::LegacyMapWriter writer(KRMapType::Small);
    writer.object(20, 20, 0);
    KRTerrainRendererOptions options;
    options.basePath = fixture.folder.path().string();
    TerrainRenderer terrain(fixture.device, fixture.load(writer), fixture.resources, options);
    testing::internal::GetCapturedStdout();
    fixture.resources->getWorldModel(0)->yieldOverride = 1;
    KRFoliagePushField push;
    terrain.setFoliagePushField(&push);
    EXPECT_FALSE(terrain.trunkFlexField().hasStrikeCallback());
    EXPECT_EQ(terrain.treeStrikeEffects(), nullptr);

    terrain.setParticleSource([this] { return &particles; });
    ASSERT_NE(terrain.treeStrikeEffects(), nullptr);
    terrain.appearance().rainIntensity = 0.6f;
    KRTrunkFlexField::setTestLean(glm::radians(10.0f));
    push.beginFrame(5.0, terrain.trunkFlexField().map()->getObjectAnchor(20, 20));
    terrain.trunkFlexField().step(5.0);
    KRTrunkFlexField::setTestLean(0.0f);
    const Counts counts = census(particles);
    EXPECT_GT(counts.dust, 0) << "the held tree's strike reached the effects";
    EXPECT_GT(counts.water, 0) << "wet as the rain";

    KRGeometry::clearAllCaches();
    KRGeometry::setShaderDevice(nullptr);
    KRSimpleGeometry::setShaderDevice(nullptr);
}

} // namespace tree_strike_effects_test
