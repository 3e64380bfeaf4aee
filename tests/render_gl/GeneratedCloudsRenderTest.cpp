// The generated clouds on OpenGL, read back from the window: one layer of full cover, flat or a
// marched slab, drawn at half resolution through the temporal resolve covers the sky above the
// horizon and leaves the frame untouched at and below it; without a live layer nothing is drawn.
#include "GLTestContext.h"
#include "render/core/KRGeneratedClouds.h"
#include "support/TempDirectory.h"

#include <stb_image_write.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

namespace {

// A layer of no named kind (the sky's composition gives it amount 1) whose field always counts
// as full cover, lit by the sky alone.
KRCloudLayer fullCoverLayer()
{
    KRCloudLayer layer;
    layer.altitude = 1500.0f;
    layer.featureSize = 2000.0f;
    layer.streak = 1.0f;
    layer.octaves = 2;
    layer.coverStart = -1.0f;
    layer.coverFull = 0.0f;
    layer.opacity = 1.0f;
    layer.ambientShare = 1.0f;
    return layer;
}

// The same layer as a slab of heaped cloud over a density tile of full body and fray.
KRCloudLayer fullCoverSlab(const krtest::TempDirectory& runtime)
{
    std::filesystem::create_directories(runtime / "tiles");
    const std::vector<std::uint8_t> full(4 * 4 * 2, 255);
    stbi_write_png((runtime / "tiles/full.png").string().c_str(), 4, 4, 2, full.data(), 8);
    KRCloudLayer layer = fullCoverLayer();
    layer.densityImage = "tiles/full.png";
    layer.tileSize = 1000.0f;
    layer.slabDepth = 500.0f;
    layer.marchSteps = 16;
    layer.repeatBreak = 1.0f;
    return layer;
}

std::vector<std::uint8_t> drawnFrame(krtest::GLTestContext& gl, const std::filesystem::path& runtime,
                                     std::vector<KRCloudLayer> layers, int side)
{
    testing::internal::CaptureStdout();
    KRGeneratedClouds clouds(gl.device(), runtime, std::move(layers));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, testing::Not(testing::HasSubstr("cloud shader"))) << log;
    EXPECT_THAT(log, testing::Not(testing::HasSubstr("density tile not found"))) << log;
    clouds.setRenderScale(0.5f);
    clouds.setTemporalBlend(0.85f);
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 1.0f, 1.0f};
    pass.depth.load = KRRhiLoadClear;
    gl.device().cmd().beginPass(pass);
    gl.device().cmd().setViewport(0, 0, side, side, 0.0f, 1.0f);
    CloudFrame frame;
    frame.projection = glm::perspective(glm::radians(90.0f), 1.0f, 0.5f, 100.0f);
    frame.skyColor = {0.6f, 0.7f, 0.8f};
    frame.horizonColor = {0.7f, 0.8f, 0.9f};
    clouds.render(frame);
    gl.device().cmd().endPass();
    EXPECT_NE(clouds.mainViewCloudTexture, nullptr) << "the main view was drawn off-screen";
    return gl.readWindow();
}

} // namespace

TEST(GeneratedCloudsRender, ALayerCoversTheSkyAboveTheHorizonOnly)
{
    constexpr int kSide = 64;
    KR_OPEN_GL(gl, kSide, kSide);
    krtest::TempDirectory runtime;
    const KRCloudLayer slab = fullCoverSlab(runtime);
    ASSERT_TRUE(std::filesystem::exists(runtime / "tiles/full.png"));
    for (const KRCloudLayer& layer : {fullCoverLayer(), slab}) {
        SCOPED_TRACE(layer.slabDepth > 0.0f ? "slab" : "flat");
        const std::vector<std::uint8_t> window = drawnFrame(*gl, runtime.path(), {layer}, kSide);
        const auto pixel = [&](int x, int y) {
            const std::size_t at = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
            return std::vector<int>{window[at], window[at + 1], window[at + 2]};
        };
        // Looking along -z with a 90-degree view: rows below the middle look under the horizon (the
        // half-resolution layer's upsample reaches a texel past the horizon, so the test stays clear of it).
        for (const int y : {0, 10, 26}) {
            EXPECT_EQ(pixel(kSide / 2, y), (std::vector<int>{0, 0, 255})) << "below the horizon, row " << y;
        }
        for (const int y : {50, 63}) {
            const std::vector<int> cloud = pixel(kSide / 2, y);
            EXPECT_GT(cloud[0], 60) << "cloud hides the blue frame, row " << y;
            EXPECT_GT(cloud[1], 60) << "row " << y;
        }
    }
}

TEST(GeneratedCloudsRender, WithoutALiveLayerTheFrameIsUntouched)
{
    constexpr int kSide = 32;
    KR_OPEN_GL(gl, kSide, kSide);
    const std::vector<std::uint8_t> window = drawnFrame(*gl, "runtime", {}, kSide);
    for (std::size_t at = 0; at < window.size(); at += 4) {
        ASSERT_EQ(window[at], 0) << at / 4;
        ASSERT_EQ(window[at + 2], 255) << at / 4;
    }
}
