// The generated fog noise and flow images: square RGBA8 images whose every channel tiles without
// a seam, a flow field centred on zero, the runtime folder holding exactly what the generator
// makes, and the terrain picking them up as its repeating, mipmapped fog fields.
#include "TerrainMapFixture.h"

#include "FogFieldImages.h"
#include "world/TerrainRenderer.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

int channelAt(const FogFieldImages::Image& image, int x, int y, int channel)
{
    return image.rgba[static_cast<std::size_t>(((y % image.side) * image.side + x % image.side) * 4 + channel)];
}

struct NeighbourSteps {
    int largestInside = 0;    // between neighbours inside the image
    int largestAcross = 0;    // between the last column or row and the first
    double meanInside = 0.0;
};

NeighbourSteps stepsOf(const FogFieldImages::Image& image, int channel)
{
    NeighbourSteps steps;
    long long sum = 0;
    const int side = image.side;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int here = channelAt(image, x, y, channel);
            const int right = std::abs(channelAt(image, x + 1, y, channel) - here);
            const int down = std::abs(channelAt(image, x, y + 1, channel) - here);
            int& largest = x == side - 1 || y == side - 1 ? steps.largestAcross : steps.largestInside;
            largest = std::max({largest, x == side - 1 ? right : 0, y == side - 1 ? down : 0});
            if (x < side - 1 && y < side - 1) {
                steps.largestInside = std::max({steps.largestInside, right, down});
                sum += right + down;
            }
        }
    }
    steps.meanInside = static_cast<double>(sum) / (2.0 * (side - 1) * (side - 1));
    return steps;
}

TEST(FogFieldImages, EveryChannelTilesWithoutASeamAndUsesItsRange)
{
    const struct {
        const char* name;
        FogFieldImages::Image image;
    } images[] = {{"noise", FogFieldImages::noise()}, {"flow", FogFieldImages::flow()}};
    for (const auto& [name, image] : images) {
        ASSERT_EQ(image.side, 256) << name;
        ASSERT_EQ(image.rgba.size(), 256u * 256u * 4u) << name;
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(std::string(name) + " channel " + std::to_string(channel));
            const NeighbourSteps steps = stepsOf(image, channel);
            EXPECT_LE(steps.largestAcross, steps.largestInside) << "a seam where the image repeats";
            int low = 255, high = 0;
            for (std::size_t k = static_cast<std::size_t>(channel); k < image.rgba.size(); k += 4) {
                low = std::min<int>(low, image.rgba[k]);
                high = std::max<int>(high, image.rgba[k]);
            }
            EXPECT_GE(high - low, 128);
        }
    }
    const FogFieldImages::Image noise = FogFieldImages::noise();
    EXPECT_GT(stepsOf(noise, 2).meanInside, 4.0 * stepsOf(noise, 0).meanInside) << "grain is finer than billows";
}

TEST(FogFieldImages, FlowIsCentredOnZeroAndTheSeedDecidesThePixels)
{
    const FogFieldImages::Image flow = FogFieldImages::flow();
    for (int channel = 0; channel < 2; ++channel) {
        double sum = 0.0;
        for (std::size_t k = static_cast<std::size_t>(channel); k < flow.rgba.size(); k += 4) {
            sum += flow.rgba[k];
        }
        EXPECT_NEAR(sum / (256.0 * 256.0), 127.5, 1.0) << "a curl field has no drift, channel " << channel;
    }
    EXPECT_EQ(FogFieldImages::flow().rgba, flow.rgba);
    EXPECT_NE(FogFieldImages::flow(FogFieldImages::kSeed + 1).rgba, flow.rgba);
    EXPECT_NE(FogFieldImages::noise(FogFieldImages::kSeed + 1).rgba, FogFieldImages::noise().rgba);
}

TEST(FogFieldImages, TheRuntimeFolderHoldsWhatTheGeneratorMakes)
{
    const struct {
        const char* file;
        FogFieldImages::Image image;
    } images[] = {{FogFieldImages::kNoiseFile, FogFieldImages::noise()},
                  {FogFieldImages::kFlowFile, FogFieldImages::flow()}};
    for (const auto& [file, image] : images) {
        const std::string path = (std::filesystem::path(KR_RUNTIME_FOLDER) / file).string();
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr) << path << ": run tarvok-fog-images on the runtime folder";
        const std::vector<std::uint8_t> stored(pixels, pixels + static_cast<std::size_t>(width * height * 4));
        stbi_image_free(pixels);
        EXPECT_EQ(width, image.side) << path;
        EXPECT_EQ(height, image.side) << path;
        EXPECT_EQ(stored, image.rgba) << path << " is stale: run tarvok-fog-images on the runtime folder";
    }
}

TEST(FogFieldImages, TheTerrainLoadsThemAsRepeatingMipmappedFogFields)
{
    krtest::TerrainMapFixture fixture;
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "images present" : "no images");
        const std::filesystem::path runtime = fixture.folder / (present ? "with" : "without");
        if (present) {
            ASSERT_EQ(FogFieldImages::writeTo(runtime), "");
        }
        KRTerrainRendererOptions options;
        options.basePath = runtime.string();
        TerrainRenderer terrain(fixture.device, fixture.loadFlat(), fixture.resources, options);

        EXPECT_EQ(terrain.fog().fogNoiseLoaded(), present);
        ASSERT_EQ(terrain.fog().fogFieldsArray() != nullptr, present);
        if (!present) {
            continue;
        }
        for (const char* label : {"fog_noise", "fog_flow", "Terrain fog fields"}) {
            SCOPED_TRACE(label);
            const auto texture = fixture.device.last(label);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->desc.format, KRRhiFormat::RGBA8);
            EXPECT_EQ(texture->desc.width, 256);
            EXPECT_EQ(texture->desc.height, 256);
            EXPECT_EQ(texture->desc.sampler.wrapS, 0) << "repeat";
            EXPECT_EQ(texture->desc.sampler.wrapT, 0) << "repeat";
            EXPECT_EQ(texture->desc.sampler.mipFilter, 2) << "linear between mips";
            EXPECT_EQ(texture->mipGenerations, 1);
        }
    }
}

} // namespace
