#include "platform/shell/LocalVideoManager.h"

#include "platform/window/KRPlatformWindow.h"
#include "rhi/KRRhiDevice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

TEST(VideoManagerVendor, VendorNamesAreMatchedAsWords)
{
    struct Case {
        const char* vendor;
        LocalVideoManager::GpuVendor expected;
    };
    const Case cases[] = {
        {"ATI Technologies Inc.", LocalVideoManager::VendorAmd},
        {"AMD", LocalVideoManager::VendorAmd},
        {"Advanced Micro Devices, Inc. [AMD/ATI]", LocalVideoManager::VendorAmd},
        {"NVIDIA Corporation", LocalVideoManager::VendorNvidia},
        {"Intel(R) Corporation", LocalVideoManager::VendorIntel},
        {"Intel Open Source Technology Center", LocalVideoManager::VendorIntel},
        {"Some Graphics Corporation", LocalVideoManager::VendorNone}, // "ati" inside a word is no vendor
        {"Apple Inc.", LocalVideoManager::VendorNone},
        {"Mesa/X.org", LocalVideoManager::VendorNone},
        {"Broadcom Ltd (Raspberry Pi Foundation)", LocalVideoManager::VendorNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalVideoManager::vendorFromText(c.vendor), c.expected) << c.vendor;
}

TEST(VideoManagerHeadless, TheNullBackEndNeedsNoDisplay)
{
    ::testing::internal::CaptureStdout();
    LocalVideoManager manager(true, -3, "on", ".", KRRhiBackend::null, 0, 0);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.msaaSamples, 0);
    EXPECT_FALSE(manager.hdrActive); // no HDR is tried for the null back end
    EXPECT_EQ(manager.device->backend(), KRRhiBackend::null);
    EXPECT_EQ(manager.window->libraryDescription(), "Headless window (no window system)");
    EXPECT_THAT(log, ::testing::HasSubstr("[Video] renderer: null\n"));
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("HDR output")));
    ::testing::internal::CaptureStdout();
    manager.resizeForGameplay(800, 600, false, true);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager.window->framebufferSize(), manager.window->desktopMode());
}

} // namespace
