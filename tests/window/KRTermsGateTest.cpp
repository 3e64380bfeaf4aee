#include "platform/shell/KRTermsAcceptance.h"

#include <imgui.h>

#include "platform/KRPathUtilities.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/shell/LocalVideoManager.h"
#include "rhi/KRRhiDevice.h"
#include "support/DisplayRequirement.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

class TermsGate : public ::testing::Test {
protected:
    void SetUp() override
    {
        KR_NEED_DISPLAY();
        environment.set("XDG_DATA_HOME", (home / "data").string());
        ::testing::internal::CaptureStdout();
        video = std::make_unique<LocalVideoManager>(false, 0, "off", ".", KRRhiBackend::opengl, 640, 480);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        imgui = video->createImGui();
        ::testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        imgui.reset();
        if (ImGui::GetCurrentContext() != nullptr)
            ImGui::DestroyContext();
    }

    krtest::TempDirectory home;
    krtest::ScopedEnvironment environment;
    std::unique_ptr<LocalVideoManager> video;
    std::unique_ptr<KRRhiImGui> imgui;
};

// Clicks "I Accept" with input injected after the platform layer's new frame.
TEST_F(TermsGate, AcceptingWritesTheMarker)
{
    int frame = 0;
    imgui->frameHook = [&] {
        ImGuiIO& io = ImGui::GetIO();
        const auto& button = KRTermsAcceptance::lastGateButtons();
        io.MousePos = ImVec2((button.acceptMinX + button.acceptMaxX) / 2, (button.acceptMinY + button.acceptMaxY) / 2);
        io.MouseDown[0] = frame >= 3 && frame < 5;
        ++frame;
    };
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(KRTermsAcceptance::presentGate(*video, ".", *video->device, *imgui));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                ::testing::HasSubstr("[Terms] Player accepted terms version 2026-09-10\n"));
    EXPECT_FALSE(KRTermsAcceptance::needsAcceptance());
}

TEST_F(TermsGate, ClosingTheWindowDeclines)
{
    int frame = 0;
    imgui->frameHook = [&] {
        if (++frame == 3)
            video->window->requestClose();
    };
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(KRTermsAcceptance::presentGate(*video, ".", *video->device, *imgui));
    EXPECT_THAT(::testing::internal::GetCapturedStdout(),
                ::testing::HasSubstr("[Terms] Player declined the terms; shutting down\n"));
    EXPECT_TRUE(KRTermsAcceptance::needsAcceptance());
}

} // namespace
