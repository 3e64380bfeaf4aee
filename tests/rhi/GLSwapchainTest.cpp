// The OpenGL swapchain: composing offscreen, reading frames back and presenting with the paper-white scale.
#include <gtest/gtest.h>

#include "GLTestContext.h"

#include <epoxy/gl.h>

namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Fills the window or composition with one colour through the conformance program.
void fill(KRRhiDevice& device, glm::vec4 colour)
{
    auto program = device.createProgram({"shaders/conformance/triangle.vs", "shaders/conformance/triangle.fs", "", "", ""});
    program->setVec4("uColor", colour);
    krtest::drawFullscreenPass(device, *program);
}

TEST(GLSwapchain, ReadFrameCopiesTheCompositionIntoRowsOfTheRequestedWidth)
{
    KR_OPEN_GL(gl, 32, 32);
    KRRhiSwapchain& swapchain = gl->device().swapchain();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(swapchain.enableComposition(64, 64, 4));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Present] composing into RGBA16F 64x64 (4x MSAA); the present pass converts for the display\n");
    fill(gl->device(), {1.5f, 0.5f, -1.0f, 0.25f});
    std::vector<std::uint8_t> frame(100 * 100 * 4, 7);
    ASSERT_TRUE(swapchain.readFrame(100, 100, frame.data()));
    const Pixel expected{255, 128, 0, 255}; // clamped to 0..1, alpha opaque
    EXPECT_EQ(krtest::pixelAt(frame, 100, 0, 0), expected);
    EXPECT_EQ(krtest::pixelAt(frame, 100, 63, 63), expected);
    EXPECT_EQ(krtest::pixelAt(frame, 100, 64, 63), (Pixel{7, 7, 7, 7})) << "beyond the composition nothing is written";
    EXPECT_EQ(krtest::pixelAt(frame, 100, 10, 64), (Pixel{7, 7, 7, 7}));
    EXPECT_FALSE(swapchain.readFrame(0, 10, frame.data()));
}

TEST(GLSwapchain, AnEmptySizeComposesIntoOnePixel)
{
    KR_OPEN_GL(gl, 16, 16);
    KRRhiSwapchain& swapchain = gl->device().swapchain();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(swapchain.enableComposition(0, 0, 0));
    testing::internal::GetCapturedStdout();
    fill(gl->device(), {0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(gl->device().cmd().boundTarget().viewport, (std::array<int, 4>{0, 0, 1, 1}));
    std::vector<std::uint8_t> frame(2 * 2 * 4, 7);
    ASSERT_TRUE(swapchain.readFrame(2, 2, frame.data()));
    EXPECT_EQ(krtest::pixelAt(frame, 2, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(krtest::pixelAt(frame, 2, 1, 0), (Pixel{7, 7, 7, 7}));
    swapchain.resize(1, 1); // the same size: nothing happens
    ASSERT_TRUE(swapchain.readFrame(1, 1, frame.data()));
    EXPECT_EQ(krtest::pixelAt(frame, 1, 0, 0), (Pixel{0, 0, 255, 255}));
}

TEST(GLSwapchain, PresentDecodesTheFrameAndScalesItToPaperWhite)
{
    KR_OPEN_GL(gl, 16, 16);
    KRRhiSwapchain& swapchain = gl->device().swapchain();
    testing::internal::CaptureStdout();
    ASSERT_TRUE(swapchain.enableComposition(16, 16, 0));
    testing::internal::GetCapturedStdout();
    fill(gl->device(), {0.5f, 0.5f, 0.5f, 1.0f});
    swapchain.present(2.5f);
    std::vector<std::uint8_t> shown(16 * 16 * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK); // this driver's swap leaves the presented picture in the back buffer
    glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    // sRGB 0.5 is 0.214 linear; times 2.5 is 0.535, about 136 of 255.
    EXPECT_NEAR(krtest::pixelAt(shown, 16, 8, 8)[0], 136, 1);
    std::vector<std::uint8_t> next(4);
    ASSERT_TRUE(swapchain.readFrame(1, 1, next.data()));
    EXPECT_EQ(next, (std::vector<std::uint8_t>{0, 0, 0, 255})) << "the composition starts the next frame black";
}

} // namespace
