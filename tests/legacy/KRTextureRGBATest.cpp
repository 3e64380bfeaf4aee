// RGBA textures on a recording device: formats by channel count, samplers, moves and read-back.
#include "legacy/KRTexture.h"
#include "legacy/KRTextureRGBA.h"
#include "legacy/libZQ2Texture.h"
#include "support/RecordingDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(KRTextureRGBA, ChannelsAndSRGBChooseTheFormat)
{
    const struct {
        int channels;
        bool srgb;
        KRRhiFormat format;
        std::size_t uploaded;   // bytes of a 3 x 2 image
    } cases[] = {
        {1, false, KRRhiFormat::R8, 6},      {1, true, KRRhiFormat::R8, 6},         {2, true, KRRhiFormat::RG8, 12},
        {3, false, KRRhiFormat::RGB8, 18},   {3, true, KRRhiFormat::SRGB8, 18},     {4, false, KRRhiFormat::RGBA8, 24},
        {4, true, KRRhiFormat::SRGB8A8, 24}, {5, false, KRRhiFormat::RGBA8, 24},
    };
    krtest::RecordingDevice device;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, srgb " << c.srgb);
        const KRTextureRGBA texture(device, std::vector<std::uint8_t>(30, 7), 3, 2, c.channels, c.srgb);
        const auto record = device.last("KRTextureRGBA");
        ASSERT_TRUE(record);
        EXPECT_EQ(record->desc.format, c.format);
        EXPECT_EQ(record->desc.mipLevels, 0);
        EXPECT_EQ(record->uploads.at({0, 0}).size(), c.uploaded);
        EXPECT_EQ(record->mipGenerations, 1);
        EXPECT_EQ(texture.getChannels(), c.channels);
    }
}

TEST(KRTextureRGBA, TheSamplerFollowsTheNearestSwitch)
{
    krtest::RecordingDevice device;
    const struct {
        bool forceNearest;
        int filter, mipFilter;
        float anisotropy;
    } cases[] = {{false, 1, 2, 8.0f}, {true, 0, 1, 1.0f}};
    for (const auto& c : cases) {
        KRTexture::s_forceNearestFiltering = c.forceNearest;
        const KRTextureRGBA texture(device, std::vector<std::uint8_t>(4, 1), 1, 1, 4, false);
        const KRRhiSamplerDesc& sampler = device.last("KRTextureRGBA")->desc.sampler;
        EXPECT_EQ(sampler.minFilter, c.filter);
        EXPECT_EQ(sampler.magFilter, c.filter);
        EXPECT_EQ(sampler.mipFilter, c.mipFilter);
        EXPECT_EQ(sampler.maxAnisotropy, c.anisotropy);
        EXPECT_EQ(sampler.wrapS, 0);
        EXPECT_EQ(sampler.wrapT, 0);
        EXPECT_EQ(sampler.maxLevel, -1);
        EXPECT_FALSE(sampler.compare);
    }
    KRTexture::s_forceNearestFiltering = false;
}

TEST(KRTextureRGBA, TooFewPixelsAreRefusedBeforeTheUpload)
{
    krtest::RecordingDevice device;
    const std::uint8_t pixels[8] = {};
    EXPECT_THROW(KRTextureRGBA(device, std::vector<std::uint8_t>(11), 2, 2, 3, false), std::invalid_argument);
    EXPECT_THROW(KRTextureRGBA(device, pixels, 8, 3, 1, 4, false), std::invalid_argument);
    EXPECT_THROW(KRTextureRGBA(device, pixels, 8, 0, 1, 1, false), std::invalid_argument);
    EXPECT_TRUE(device.textures.empty());
    EXPECT_NO_THROW(KRTextureRGBA(device, pixels, 8, 2, 1, 4, false));
}

TEST(KRTextureRGBA, MovesHandOverTheTextureAndReadBackFollowsIt)
{
    krtest::RecordingDevice device;
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    KRTextureRGBA first(device, pixels, 2, 1, 4, true);
    EXPECT_EQ(first.readBackRGBA(), pixels);
    KRTextureRGBA moved(std::move(first));
    EXPECT_TRUE(first.readBackRGBA().empty());
    EXPECT_FALSE(first.texture());
    EXPECT_EQ(moved.readBackRGBA(), pixels);
    EXPECT_EQ(moved.getWidth(), 2);
    EXPECT_TRUE(moved.isSRGB());

    KRTextureRGBA other(device, std::vector<std::uint8_t>(4, 9), 1, 1, 4, false);
    const auto replaced = device.textures.back();
    other = std::move(moved);
    EXPECT_FALSE(replaced->alive) << "assignment releases the texture it held";
    EXPECT_EQ(other.readBackRGBA(), pixels);
    EXPECT_EQ(other.getWidth(), 2);
    KRTextureRGBA& self = other;
    other = std::move(self);
    EXPECT_EQ(other.readBackRGBA(), pixels) << "self-assignment changes nothing";
}

TEST(libZQ2Texture, PixelsAreCopiedDeeplyAndEmptySizesIgnored)
{
    const float rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    libZQ2::Texture texture;
    EXPECT_EQ(texture.getWidth(), 0u);
    EXPECT_TRUE(texture.getPixels().empty());
    texture.setPixels(2, 1, rgba);
    ASSERT_EQ(texture.getPixelsInternal().size(), 2u);
    EXPECT_EQ(texture.getPixels()[1].b, 7.0f);
    texture.setPixels(0, 5, rgba);
    texture.setPixels(3, 3, nullptr);
    EXPECT_EQ(texture.getWidth(), 2u) << "a zero size or missing data keeps the image";
    EXPECT_EQ(texture.getHeight(), 1u);

    libZQ2::Texture copy(texture);
    const float other[] = {9, 9, 9, 9};
    texture.setPixels(1, 1, other);
    EXPECT_EQ(copy.getWidth(), 2u);
    EXPECT_EQ(copy.getPixels()[0].r, 1.0f);
    copy = libZQ2::Texture();
    EXPECT_TRUE(copy.getPixels().empty()) << "assigning an empty image leaves no pixels";
}

} // namespace
