#include "platform/shell/LocalVideoManager.h"

#include <filesystem>

#include <imgui.h>
#include <stb_image.h>

#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenFrame.h"
#include "platform/window/KRScreenshot.h"
#include "rhi/KRRhiDevice.h"
#include "support/DisplayRequirement.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<LocalVideoManager> makeManager(KRRhiBackend backend, std::string& log)
{
    ::testing::internal::CaptureStdout();
    auto manager = std::make_unique<LocalVideoManager>(false, 32, "off", ".", backend, 320, 200);
    log = ::testing::internal::GetCapturedStdout();
    return manager;
}

TEST(VideoManager, OpensAWindowWithAnOpenGLDevice)
{
    KR_NEED_DISPLAY();
    std::string log;
    auto manager = makeManager(KRRhiBackend::opengl, log);
    ASSERT_TRUE(manager->device);
    EXPECT_EQ(manager->device->backend(), KRRhiBackend::opengl);
    EXPECT_EQ(manager->msaaSamples, 16);
    EXPECT_TRUE(manager->window->isOpen());
    EXPECT_EQ(manager->window->windowSize(), (KRPlatformWindow::Size{320, 200}));
    EXPECT_EQ(LocalVideoManager::s_active, manager.get());
    EXPECT_THAT(log, ::testing::HasSubstr("[Video] renderer: opengl\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("[Video] Window MSAA samples requested: 16\n"));
    EXPECT_THAT(log, ::testing::HasSubstr("GLFW - 3.3"));
    EXPECT_FALSE(LocalVideoManager::s_gpuRenderer.empty());
    EXPECT_THAT(manager->hdrCalibrationStatus(), ::testing::HasSubstr("HDR output is NOT active"));
    manager->setCRTFilter(false);
    EXPECT_FALSE(manager->crtFilter); // switching off before it was ever on creates nothing
    ::testing::internal::CaptureStdout();
    manager.reset();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nDestroying video manager...\n");
    EXPECT_EQ(LocalVideoManager::s_active, nullptr);
}

TEST(VideoManager, MetalFallsBackToOpenGL)
{
    KR_NEED_DISPLAY();
    std::string log;
    auto manager = makeManager(KRRhiBackend::metal, log);
    EXPECT_THAT(log, ::testing::HasSubstr("[Video] video.renderer \"metal\" is not in this build or not on this "
                                          "machine; drawing with OpenGL\n[Video] renderer: opengl\n"));
    EXPECT_EQ(manager->device->backend(), KRRhiBackend::opengl);
}

// A red screen frame with a green top half drawn through ImGui gives an upright PNG.
TEST(VideoManager, ScreenFrameAndScreenshotGiveAnUprightImage)
{
    KR_NEED_DISPLAY();
    std::string log;
    auto manager = makeManager(KRRhiBackend::opengl, log);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    std::unique_ptr<KRRhiImGui> imgui = manager->createImGui();
    ASSERT_TRUE(imgui);
    const KRPlatformWindow::Size size = manager->window->framebufferSize();

    krBeginScreenFrame(*manager->device, 1.0f, 0.0f, 0.0f, 1.0f);
    imgui->newFrame();
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(size.width), size.height / 2.0f),
                                                  IM_COL32(0, 255, 0, 255));
    ImGui::Render();
    imgui->render(ImGui::GetDrawData());

    krtest::TempDirectory folder;
    const std::string target = (folder / "nested" / "shots").string();
    ::testing::internal::CaptureStdout();
    const std::string path = KRScreenshot::write(manager->device->swapchain(), size.width, size.height, target);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    manager->swapBuffers();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(target));
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("shot_", 0), 0u);

    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, size.width);
    EXPECT_EQ(height, size.height);
    const auto pixel = [&](int x, int y) {
        const unsigned char* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(5, 5), (std::array<int, 4>{0, 255, 0, 255}));                   // top: green
    EXPECT_EQ(pixel(width - 5, height - 5), (std::array<int, 4>{255, 0, 0, 255}));  // bottom: red
    stbi_image_free(pixels);

    imgui.reset();
    ImGui::DestroyContext();
}

TEST(VideoManager, ScreenshotWithoutAFramebufferWritesNothing)
{
    KR_NEED_DISPLAY();
    std::string log;
    auto manager = makeManager(KRRhiBackend::opengl, log);
    krtest::TempDirectory folder;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(KRScreenshot::write(manager->device->swapchain(), 0, 720, folder.path().string()), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Screenshot] no framebuffer\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
