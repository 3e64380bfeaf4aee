// The generated-cloud renderer's layer stack and settings.
#include "render/core/KRGeneratedClouds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rhi/null/KRRhiNullDevice.h"

using testing::HasSubstr;

namespace {

struct RandomSourceReset {
    ~RandomSourceReset() { KRGeneratedClouds::setRandomSource(nullptr); }
};

} // namespace

TEST(KRGeneratedClouds, SettingsAreKeptInTheirRanges)
{
    KRRhiNullDevice device({});
    KRGeneratedClouds clouds(device, "runtime", {});
    struct Case { float asked, scale, blend; };
    const Case cases[] = {{0.1f, 0.25f, 0.1f}, {0.5f, 0.5f, 0.5f}, {0.99f, 0.99f, 0.95f}, {2.0f, 1.0f, 0.95f}, {-1.0f, 0.25f, 0.0f}};
    for (const Case& c : cases) {
        clouds.setRenderScale(c.asked);
        clouds.setTemporalBlend(c.asked);
        EXPECT_FLOAT_EQ(clouds.renderScale(), c.scale) << c.asked;
        EXPECT_FLOAT_EQ(clouds.temporalBlend(), c.blend) << c.asked;
    }
}

TEST(KRGeneratedClouds, NineLayersKeepTheEightLowestHighestFirst)
{
    KRRhiNullDevice device({});
    std::vector<KRCloudLayer> layers = KRCloudLayer::defaultStack();
    layers.push_back(KRCloudLayer::cumulus());
    testing::internal::CaptureStdout();
    KRGeneratedClouds clouds(device, "runtime", layers);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[Sky] cloud stack has 9 layers; drawing the lowest 8"));
    ASSERT_EQ(clouds.layers().size(), 8u);
    EXPECT_EQ(clouds.layers().front().kind, KRCloudLayer::Cirrostratus) << "cirrus, the highest, is dropped";
    EXPECT_EQ(clouds.layers().back().kind, KRCloudLayer::Stratus);
    for (std::size_t i = 1; i < clouds.layers().size(); ++i)
        EXPECT_GE(clouds.layers()[i - 1].altitude, clouds.layers()[i].altitude);
}

TEST(KRGeneratedClouds, SeedZeroDrawsARandomSeedOfAtLeastOne)
{
    RandomSourceReset reset;
    KRRhiNullDevice device({});
    KRGeneratedClouds clouds(device, "runtime", {KRCloudLayer::cirrus()});
    struct Case { std::uint32_t asked, drawn, stored; };
    const Case cases[] = {{0, 1, 1}, {0, 0, 1}, {0, 987654, 987654}, {42, 7, 42}};
    for (const Case& c : cases) {
        KRGeneratedClouds::setRandomSource([&c] { return c.drawn; });
        testing::internal::CaptureStdout();
        clouds.setCloudSeed(c.asked);
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("[Sky] cloud seed " + std::to_string(c.stored)));
        EXPECT_EQ(clouds.cloudSeed(), c.stored);
    }
}
