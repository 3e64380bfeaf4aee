// The cloud march's image tiles: the blue-noise jitter tile and a layer's density tile, loaded from
// small PNG files written here, and the log lines when they cannot be used.
#include "render/core/KRCloudTiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "rhi/KRRhiDevice.h"
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

using testing::HasSubstr;

namespace {

void writeTilePng(const std::filesystem::path& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
    std::filesystem::create_directories(path.parent_path());
    stbi_write_png(path.string().c_str(), width, height, channels, pixels.data(), width * channels);
}

} // namespace

TEST(KRCloudTiles, BlueNoiseIsASquareSingleChannelRepeatingNearestTile)
{
    krtest::TempDirectory runtime;
    const std::vector<std::uint8_t> pixels = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240};
    writeTilePng(runtime / KRCloudTiles::kBlueNoisePath, 4, 4, 1, pixels);
    krtest::RecordingDevice device;
    const auto tile = KRCloudTiles::loadBlueNoise(device, runtime.path());
    ASSERT_NE(tile, nullptr);
    const auto record = device.last("Cloud blue noise");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->desc.format, KRRhiFormat::R8);
    EXPECT_EQ(record->desc.width, 4);
    EXPECT_EQ(record->desc.mipLevels, 1);
    EXPECT_EQ(record->desc.sampler.minFilter + record->desc.sampler.magFilter, 0) << "nearest";
    EXPECT_EQ(record->desc.sampler.wrapS + record->desc.sampler.wrapT, 0) << "repeat";
    EXPECT_EQ(record->uploads.at({0, 0}), pixels);
}

TEST(KRCloudTiles, AnUnusableBlueNoiseImageIsLoggedWithItsPath)
{
    struct Case { const char* what; int width, height; };
    const Case cases[] = {{"missing", 0, 0}, {"not square", 4, 2}};
    for (const Case& c : cases) {
        krtest::TempDirectory runtime;
        if (c.width > 0) writeTilePng(runtime / KRCloudTiles::kBlueNoisePath, c.width, c.height, 1, std::vector<std::uint8_t>(8, 7));
        krtest::RecordingDevice device;
        testing::internal::CaptureStdout();
        EXPECT_EQ(KRCloudTiles::loadBlueNoise(device, runtime.path()), nullptr) << c.what;
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    HasSubstr("[Sky] blue-noise tile not found or not square, the cloud march jitters with white noise instead: " +
                              (runtime / KRCloudTiles::kBlueNoisePath).string() + "\n"))
            << c.what;
        EXPECT_EQ(device.last("Cloud blue noise"), nullptr) << c.what;
    }
}

TEST(KRCloudTiles, DensityTileCarriesGreyAndAlphaWithATrilinearMipChain)
{
    krtest::TempDirectory runtime;
    const std::vector<std::uint8_t> greyAlpha = {10, 200, 20, 190, 30, 180, 40, 170, 50, 160, 60, 150, 70, 140, 80, 130};
    writeTilePng(runtime / "tiles/heap.png", 4, 2, 2, greyAlpha);
    krtest::RecordingDevice device;
    ASSERT_NE(KRCloudTiles::loadDensity(device, runtime / "tiles/heap.png", 2), nullptr);
    const auto record = device.last("Cloud density");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->desc.format, KRRhiFormat::RG8);
    EXPECT_EQ(record->desc.width, 4);
    EXPECT_EQ(record->desc.height, 2);
    EXPECT_EQ(record->desc.mipLevels, 0) << "the full chain";
    EXPECT_EQ(record->desc.sampler.mipFilter, 2) << "trilinear";
    EXPECT_EQ(record->desc.sampler.wrapS + record->desc.sampler.wrapT, 0) << "repeat";
    EXPECT_EQ(record->uploads.at({0, 0}), greyAlpha);
    EXPECT_EQ(record->mipGenerations, 1);

    testing::internal::CaptureStdout();
    EXPECT_EQ(KRCloudTiles::loadDensity(device, runtime / "tiles/none.png", 3), nullptr);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                HasSubstr("[Sky] cloud density tile not found, layer 3 falls back to noise: " + (runtime / "tiles/none.png").string()));
}
