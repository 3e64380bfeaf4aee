// Previews on OpenGL, read back from the canvas: 512 x 512 with the clear colour (transparent
// black) in the corners; a fixture creature fills the middle, and a flat white model shows its lit
// colour at the centre.
#include "GLTestContext.h"
#include "render/KRModelPreview.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <vector>

namespace model_preview_render_test {

TEST(ModelPreviewRender, TheCreatureFillsTheCentreOfAClearCanvas)
{
    KR_OPEN_GL(gl, 64, 64);
    KRRhiDevice& device = gl->device();
    krtest::ModelDeviceScope models(device);
    krtest::TempDirectory folder;
    const std::string path = krtest::LegacyCarWriter::rigidBody().writeTo(folder / "RAPTOR.CAR").string();
    KRModelPreview preview;
    preview.request(path, 0.0);
    testing::internal::CaptureStdout();
    preview.update(device, 0.3);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(preview.done());
    ASSERT_NE(preview.image(), nullptr);
    ASSERT_EQ(preview.image()->desc().width, 512);
    std::vector<std::uint8_t> pixels(512 * 512 * 4);
    ASSERT_TRUE(preview.image()->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (std::size_t(y) * 512 + std::size_t(x)) * 4;
        return std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    };
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{511, 0}, std::pair{0, 511}, std::pair{511, 511}})
        EXPECT_EQ(pixel(x, y), (std::vector<int>{0, 0, 0, 0})) << x << "," << y;
    int covered = 0;
    for (int y = 192; y < 320; ++y)
        for (int x = 192; x < 320; ++x) covered += pixel(x, y)[3] > 0 ? 1 : 0;
    EXPECT_GT(covered, 128 * 128 / 4) << "the creature fills the middle of the picture";
}

TEST(ModelPreviewRender, AFlatWhiteModelShowsItsLitColourAtTheCentre)
{
    KR_OPEN_GL(gl, 64, 64);
    KRRhiDevice& device = gl->device();
    krtest::ModelDeviceScope models(device);
    krtest::TempDirectory folder;
    const std::string path = krtest::LegacyCarWriter::celestialDisc(10.0f, 0x7FFF).writeTo(folder / "CARD.CAR").string();
    KRModelPreview preview;
    preview.request(path, 0.0);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(preview.renderNow(device));
    testing::internal::GetCapturedStdout();
    std::vector<std::uint8_t> pixels(512 * 512 * 4);
    ASSERT_TRUE(preview.image()->readbackRGBA8(0, 0, pixels.data(), pixels.size()));
    const std::size_t centre = (256 * 512 + 256) * 4;
    EXPECT_EQ(pixels[centre + 3], 255);
    EXPECT_GT(pixels[centre], 80) << "white, lit at least by the ambient level";
    EXPECT_EQ(pixels[centre], pixels[centre + 1]);
    EXPECT_EQ(pixels[centre], pixels[centre + 2]);
    EXPECT_EQ(pixels[3], 0) << "a clear corner";
}

} // namespace model_preview_render_test
