// Cloud layer presets, lookup by name and the default stack.
#include "legacy/KRCloudLayer.h"

#include <gtest/gtest.h>

TEST(KRCloudLayer, NamesSelectTheirPresetsExactly)
{
    struct Case { const char* name; KRCloudLayer::Kind kind; bool recognised; };
    const Case cases[] = {
        {"cirrus", KRCloudLayer::Cirrus, true},         {"cirrostratus", KRCloudLayer::Cirrostratus, true},
        {"cirrocumulus", KRCloudLayer::Cirrocumulus, true}, {"altostratus", KRCloudLayer::Altostratus, true},
        {"altocumulus", KRCloudLayer::Altocumulus, true}, {"stratus", KRCloudLayer::Stratus, true},
        {"stratocumulus", KRCloudLayer::Stratocumulus, true}, {"cumulus", KRCloudLayer::Cumulus, true},
        {"Cumulus", KRCloudLayer::Cirrus, false},       {"", KRCloudLayer::Cirrus, false},
        {"cumulus ", KRCloudLayer::Cirrus, false},
    };
    for (const Case& c : cases) {
        bool recognised = !c.recognised;
        const KRCloudLayer layer = KRCloudLayer::fromName(c.name, &recognised);
        EXPECT_EQ(layer.kind, c.kind) << c.name;
        EXPECT_EQ(recognised, c.recognised) << c.name;
    }
    EXPECT_EQ(KRCloudLayer::fromName("nimbus", nullptr).kind, KRCloudLayer::Cirrus);
}

TEST(KRCloudLayer, PresetsCarryTheirTableValues)
{
    const KRCloudLayer cirrus = KRCloudLayer::cirrus();
    EXPECT_EQ(cirrus.seed, glm::vec2(3.3f, 71.0f));
    EXPECT_EQ(cirrus.baseSeed, cirrus.seed);
    EXPECT_FLOAT_EQ(cirrus.altitude, 3400.0f);
    EXPECT_EQ(cirrus.octaves, 4);
    EXPECT_EQ(cirrus.densityImage, "game/images/clouds/cirrus_density.png");
    EXPECT_FLOAT_EQ(cirrus.patchSize, 12000.0f);
    EXPECT_FLOAT_EQ(cirrus.beamGone, -0.13f);

    const KRCloudLayer cumulus = KRCloudLayer::cumulus();
    EXPECT_EQ(cumulus.kind, 7);
    EXPECT_EQ(cumulus.marchSteps, 24);
    EXPECT_FLOAT_EQ(cumulus.slabDepth, 480.0f);
    EXPECT_FLOAT_EQ(cumulus.erosion, 0.8f);
    EXPECT_FLOAT_EQ(cumulus.aerialDensity, 0.00012f);
    EXPECT_EQ(cumulus.densityImage, "game/images/clouds/cumulus_density.png");

    const KRCloudLayer stratus = KRCloudLayer::stratus();
    EXPECT_TRUE(stratus.densityImage.empty());
    EXPECT_FLOAT_EQ(stratus.weatherGrow, 1.0f);
    EXPECT_FLOAT_EQ(stratus.opacity, 0.96f);
    EXPECT_FLOAT_EQ(stratus.featureSize, 3200.0f);

    const KRCloudLayer altocumulus = KRCloudLayer::altocumulus();
    EXPECT_FLOAT_EQ(altocumulus.shadowStep, 0.0085f);
    EXPECT_FLOAT_EQ(altocumulus.horizonMerge, 0.9f);
    EXPECT_FLOAT_EQ(altocumulus.tileSize, 7000.0f);
    EXPECT_EQ(altocumulus.seed, glm::vec2(53.0f, 29.0f));
    EXPECT_FLOAT_EQ(KRCloudLayer::cirrostratus().halo, 0.8f);
    EXPECT_EQ(KRCloudLayer::cirrostratus().octaves, 3);
    for (int k = 0; k < KRCloudLayer::kPresetCount; ++k)
        EXPECT_FLOAT_EQ(KRCloudLayer::preset(static_cast<KRCloudLayer::Kind>(k)).amount, 1.0f);
}

TEST(KRCloudLayer, DefaultStackHasEightLayersWithItsVariants)
{
    const auto stack = KRCloudLayer::defaultStack();
    ASSERT_EQ(stack.size(), 8u);
    const int kinds[] = {0, 1, 2, 3, 4, 6, 7, 5};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(stack[i].kind, kinds[i]) << i;
    struct Patch { int index; float start, full; };
    const Patch patches[] = {{0, 0.3f, 0.62f}, {1, 0.42f, 0.74f}, {2, 0.1f, 0.55f}, {3, 0.52f, 0.72f},
                             {4, 0.46f, 0.72f}, {5, 0.46f, 0.71f}, {6, 0.15f, 0.5f}, {7, 0.55f, 0.75f}};
    for (const Patch& p : patches) {
        EXPECT_NEAR(stack[p.index].patchStart, p.start, 1e-6f) << p.index;
        EXPECT_NEAR(stack[p.index].patchFull, p.full, 1e-6f) << p.index;
    }
    EXPECT_FLOAT_EQ(stack[5].altitude, 1000.0f) << "variants differ only in their patch values";
}

TEST(KRCloudLayer, CompositingOrderIsHighestFirstAndStable)
{
    std::vector<KRCloudLayer> layers = {KRCloudLayer::stratus(), KRCloudLayer::cirrus(), KRCloudLayer::cumulus()};
    KRCloudLayer twin = KRCloudLayer::stratus();
    twin.kind = 42;
    layers.push_back(twin);
    KRCloudLayer::sortForCompositing(layers);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0].kind, KRCloudLayer::Cirrus);
    EXPECT_EQ(layers[1].kind, KRCloudLayer::Cumulus);
    EXPECT_EQ(layers[2].kind, KRCloudLayer::Stratus);
    EXPECT_EQ(layers[3].kind, 42);
}
