#include "platform/window/KRHeadlessWindow.h"

#include <csignal>

#include <imgui.h>

#include "support/ScriptedClock.h"
#include "platform/KRGamepad.h"
#include "platform/KRTerminationHandlers.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessWindow, HasAFixedSizeAndEmptyInput)
{
    KRGamepad::Reset();
    std::unique_ptr<KRPlatformWindow> window = KRPlatformWindow::create(true);
    EXPECT_EQ(window->libraryDescription(), "Headless window (no window system)");
    ASSERT_TRUE(window->open({.width = 10, .height = 10, .backend = KRRhiBackend::null}));
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(window->framebufferSize(), (KRPlatformWindow::Size{1280, 720}));
    EXPECT_EQ(window->surface().width, 1280);
    EXPECT_EQ(window->surface().window, nullptr);
    EXPECT_FALSE(window->iconified());
    EXPECT_EQ(window->applyMode({.width = 800, .height = 600, .fullscreen = true}), KRPlatformWindow::ModeUnchanged);
    EXPECT_EQ(window->framebufferSize(), window->desktopMode());

    // A pad that was in use is seen to go away through the gamepad layer.
    KRPadState pad;
    pad.connected = true;
    pad.buttons[0] = true;
    KRGamepad::Poll(pad);
    const KRInputFrame& frame = window->pump();
    EXPECT_EQ(frame.keys, (std::array<std::uint64_t, 6>{}));
    EXPECT_EQ(frame.mouseDeltaX, 0.0);
    EXPECT_FALSE(frame.pad.connected);
    EXPECT_FALSE(KRGamepad::IsConnected());
    EXPECT_TRUE(KRGamepad::TakeDisconnectWhileInUse());
    KRGamepad::Reset();
}

TEST(HeadlessWindow, ClosesOnRequestAndOnTermination)
{
    KRHeadlessWindow requested;
    requested.open({});
    EXPECT_FALSE(requested.closeRequested());
    requested.requestClose();
    EXPECT_TRUE(requested.closeRequested());

    KRHeadlessWindow terminated;
    terminated.open({});
    installTerminationHandlers();
    std::raise(SIGTERM);
    EXPECT_TRUE(terminated.closeRequested());
}

TEST(HeadlessWindow, GivesImGuiItsDisplaySizeAndTimeStep)
{
    krtest::ScriptedClock clock;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    KRHeadlessWindow window;
    window.open({});
    clock.set(10.0);
    ASSERT_TRUE(window.imguiInit());
    window.imguiNewFrame();
    const ImGuiIO& io = ImGui::GetIO();
    EXPECT_EQ(io.DisplaySize.x, 1280.0f);
    EXPECT_EQ(io.DisplaySize.y, 720.0f);
    EXPECT_FLOAT_EQ(io.DeltaTime, 1.0f / 60.0f);
    clock.set(10.25);
    window.imguiNewFrame();
    EXPECT_FLOAT_EQ(io.DeltaTime, 0.25f);
    window.imguiNewFrame(); // no time passed: still a positive step
    EXPECT_GT(io.DeltaTime, 0.0f);
    window.imguiShutdown();
    ImGui::DestroyContext();
}

} // namespace
