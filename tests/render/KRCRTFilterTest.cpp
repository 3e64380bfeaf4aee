// The CRT filter on a recording device: the scan-line grid per window size, a copy made once per
// size and composition mode, the pass and draw over the window, and a shader failure that keeps
// it off for good.
#include "render/KRCRTFilter.h"

#include <gtest/gtest.h>

#include "support/RecordingDevice.h"

namespace crt_filter_test {

std::string logOf(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

int copiesMade(const krtest::RecordingDevice& device)
{
    int count = 0;
    for (const auto& texture : device.textures) count += texture->label == "CRT frame copy" ? 1 : 0;
    return count;
}

TEST(CRTFilter, TheScanLineGridFollowsTheWindowShape)
{
    struct Case {
        int width, height;
        float gridWidth;
    };
    for (const Case c : {Case{1920, 1080, 853.0f}, Case{1280, 1024, 600.0f}, Case{640, 480, 640.0f}}) {
        EXPECT_EQ(KRCRTFilter::sourceSize(c.width, c.height), glm::vec2(c.gridWidth, 480.0f)) << c.width << "x" << c.height;
    }
}

TEST(CRTFilter, TheCopyIsMadeOncePerSizeAndCompositionModeAndTheFilterDrawsOverTheWindow)
{
    krtest::RecordingDevice device;
    KRCRTFilter filter(device, "base");
    filter.apply(1920, 1080);
    EXPECT_TRUE(device.draws.empty()) << "off until switched on";
    filter.setEnabled(true);
    std::string log = logOf([&] {
        filter.apply(1920, 1080);
        filter.apply(1920, 1080);
    });
    EXPECT_EQ(log, "[CRTFilter] 1920x1080 copy, 480 lines\n");
    EXPECT_EQ(copiesMade(device), 1);
    const auto copy = device.last("CRT frame copy");
    EXPECT_EQ(copy->desc.format, KRRhiFormat::RGBA8);
    EXPECT_EQ(copy->desc.width, 1920);
    ASSERT_EQ(device.passes.size(), 2u);
    EXPECT_STREQ(device.passes[0].desc.label, "CRT");
    EXPECT_EQ(device.passes[0].desc.target, nullptr);
    EXPECT_EQ(device.passes[0].desc.color[0].load, KRRhiLoadKeep) << "nothing cleared";
    ASSERT_EQ(device.draws.size(), 2u);
    ASSERT_TRUE(device.draws[0].pipeline.fixedFunction.has_value());
    EXPECT_FALSE(device.draws[0].pipeline.fixedFunction->depth.test);
    EXPECT_FALSE(device.draws[0].pipeline.fixedFunction->blend);
    const krtest::RecordingProgram* program = device.programs.front();
    EXPECT_NE(program->desc.fragment.find("base/shaders/crt.fs"), std::string::npos);
    EXPECT_EQ(program->last("sourceSize"), (std::vector<float>{853.0f, 480.0f}));
    EXPECT_EQ(program->last("invFrameSize"), (std::vector<float>{1.0f / 1920.0f, 1.0f / 1080.0f}));

    device.swapchain().enableComposition(1920, 1080, 1);
    log = logOf([&] { filter.apply(1920, 1080); });
    EXPECT_EQ(log, "[CRTFilter] 1920x1080 float copy, 480 lines\n");
    EXPECT_EQ(device.last("CRT frame copy")->desc.format, KRRhiFormat::RGBA16F);
    EXPECT_EQ(copiesMade(device), 2);

    filter.apply(1920, 0);
    EXPECT_EQ(device.draws.size(), 3u) << "a minimised window draws nothing";
    filter.setEnabled(false);
    EXPECT_FALSE(device.last("CRT frame copy")->alive) << "switching off releases the copy";
    filter.setEnabled(true);
    filter.apply(640, 480);
    EXPECT_EQ(copiesMade(device), 3) << "made again";
}

TEST(CRTFilter, AShaderThatFailsKeepsTheFilterOffForGood)
{
    krtest::RecordingDevice device;
    device.refuseProgramsNaming = "crt.fs";
    KRCRTFilter filter(device, "base");
    filter.setEnabled(true);
    const std::string log = logOf([&] { filter.apply(640, 480); });
    EXPECT_EQ(log.rfind("[CRTFilter] shader failed to load: ", 0), 0u) << log;
    EXPECT_NE(log.find("; CRT filter disabled\n"), std::string::npos) << log;
    EXPECT_TRUE(filter.disabledByFailure());
    device.refuseProgramsNaming.clear();
    filter.setEnabled(false);
    filter.setEnabled(true);
    filter.apply(640, 480);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(copiesMade(device), 0);
}

} // namespace crt_filter_test
