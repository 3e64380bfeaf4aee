// The generated-cloud renderer's layer stack and settings.
#include "render/core/KRGeneratedClouds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render/core/KRCloudNoiseVolume.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/RecordingDevice.h"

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
    EXPECT_EQ(clouds.composition().regime, KRSkyComposition::Layered) << "seed 1's sky before any seed is set";
    struct Case { std::uint32_t asked, drawn, stored; };
    const Case cases[] = {{0, 1, 1}, {0, 0, 1}, {0, 987654, 987654}, {42, 7, 42}};
    for (const Case& c : cases) {
        KRGeneratedClouds::setRandomSource([&c] { return c.drawn; });
        testing::internal::CaptureStdout();
        clouds.setCloudSeed(c.asked);
        const KRSkyComposition expected(c.stored);
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    HasSubstr("[Sky] cloud seed " + std::to_string(c.stored) + ", regime " +
                              KRSkyComposition::regimeName(expected.regime) + "\n"));
        EXPECT_EQ(clouds.cloudSeed(), c.stored);
        EXPECT_EQ(clouds.composition().strength, expected.strength);
    }
}

TEST(KRGeneratedClouds, TheNoiseVolumeIsUploadedOnceAsATilingThreeDimensionalTexture)
{
    krtest::RecordingDevice device;
    KRGeneratedClouds clouds(device, "runtime", {});
    const auto volume = device.last("Cloud noise volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(clouds.noiseVolume(), nullptr);
    EXPECT_EQ(volume->desc.kind, KRRhiTexture3D);
    EXPECT_EQ(volume->desc.format, KRRhiFormat::RG8);
    EXPECT_EQ(volume->desc.width * volume->desc.height * volume->desc.depth, 64 * 64 * 64);
    EXPECT_EQ(volume->desc.sampler.wrapS + volume->desc.sampler.wrapT + volume->desc.sampler.wrapR, 0) << "repeats";
    std::vector<std::uint8_t> expected;
    KRCloudNoiseVolume::bake(expected);
    std::vector<std::uint8_t> uploaded;
    for (const auto& write : volume->writes) {
        EXPECT_EQ(write.layer, static_cast<int>(uploaded.size() / (64 * 64 * 2))) << "slices in order";
        uploaded.insert(uploaded.end(), write.bytes.begin(), write.bytes.end());
    }
    EXPECT_EQ(uploaded, expected);
}
