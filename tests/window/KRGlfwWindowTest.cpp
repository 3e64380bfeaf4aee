#include "platform/window/KRGlfwWindow.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include "platform/shell/GameInputHandler.h"
#include "platform/KRGamepad.h"
#include "platform/shell/LocalInputManager.h"
#include "support/DisplayRequirement.h"

#include <gtest/gtest.h>

namespace {

// Runs xdotool against the test's window.
void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class GlfwWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        KR_NEED_DISPLAY();
        KRGamepad::Reset();
        window = KRGlfwWindow::create();
        ASSERT_TRUE(window->open({.width = 320, .height = 240, .backend = KRRhiBackend::null}));
        window->show();
        windowId = std::to_string(glfwGetX11Window(window->nativeWindow()));
        xdotool("windowfocus --sync " + windowId);
        settle();
    }
    void TearDown() override { KRGamepad::Reset(); }

    // Pumps until the window system has delivered what was sent.
    const KRInputFrame& settle(int pumps = 10)
    {
        for (int i = 0; i < pumps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            window->pump();
        }
        return window->input();
    }

    std::unique_ptr<KRGlfwWindow> window;
    std::string windowId;
};

TEST_F(GlfwWindow, ReportsItsSizeAndTheLibrary)
{
    EXPECT_EQ(window->windowSize(), (KRPlatformWindow::Size{320, 240}));
    EXPECT_GT(window->desktopMode().width, 0);
    EXPECT_EQ(window->surface().window, window->nativeWindow());
    EXPECT_EQ(window->libraryDescription().rfind("GLFW - 3.3", 0), 0u);
    EXPECT_EQ(window->displayHeadroom(), 1.0f);
    window->requestClose();
    EXPECT_TRUE(window->closeRequested());
}

TEST_F(GlfwWindow, KeysAreSampledEveryPump)
{
    xdotool("keydown --window " + windowId + " w");
    EXPECT_TRUE(settle().keyDown(GLFW_KEY_W));
    xdotool("keyup --window " + windowId + " w");
    EXPECT_FALSE(settle().keyDown(GLFW_KEY_W));
    xdotool("keydown --window " + windowId + " space");
    EXPECT_TRUE(settle().keyDown(GLFW_KEY_SPACE));
    xdotool("keyup --window " + windowId + " space");
    settle();
}

TEST_F(GlfwWindow, PointerMotionIsSummedBetweenPumps)
{
    xdotool("mousemove --window " + windowId + " --sync 100 100");
    settle();
    xdotool("mousemove --window " + windowId + " --sync 103 100");
    xdotool("mousemove --window " + windowId + " --sync 107 100");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const KRInputFrame& moved = window->pump();
    EXPECT_DOUBLE_EQ(moved.mouseDeltaX, 7.0);
    EXPECT_DOUBLE_EQ(moved.mouseDeltaY, 0.0);
    EXPECT_DOUBLE_EQ(moved.cursorX, 107.0);
    EXPECT_DOUBLE_EQ(window->pump().mouseDeltaX, 0.0);

    // Recentring moves the pointer without producing motion.
    window->recentrePointer();
    EXPECT_DOUBLE_EQ(settle().mouseDeltaX, 0.0);
    EXPECT_DOUBLE_EQ(window->input().cursorX, 160.0);
}

TEST_F(GlfwWindow, EscapeTogglesThePauseRequest)
{
    LocalInputManager manager;
    for (int press = 0; press < 2; ++press) {
        xdotool("keydown --window " + windowId + " Escape");
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            manager.PumpInput(*window, false);
            manager.ProcessLocalInput(0.016f);
        }
        EXPECT_EQ(manager.menu, press == 0);
        xdotool("keyup --window " + windowId + " Escape");
        for (int i = 0; i < 5; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            manager.PumpInput(*window, false);
            manager.ProcessLocalInput(0.016f);
        }
    }
}

TEST_F(GlfwWindow, ApplyModeLeavesAnUnchangedModeAlone)
{
    const KRPlatformWindow::Mode fullscreen{.width = 200, .height = 100, .fullscreen = true, .decorated = true};
    EXPECT_EQ(window->applyMode(fullscreen), KRPlatformWindow::ModeApplied);
    EXPECT_EQ(window->applyMode(fullscreen), KRPlatformWindow::ModeUnchanged);
    KRPlatformWindow::Mode undecorated = fullscreen;
    undecorated.decorated = false; // ignored while full screen
    EXPECT_EQ(window->applyMode(undecorated), KRPlatformWindow::ModeUnchanged);
    KRPlatformWindow::Mode borderless = fullscreen;
    borderless.borderless = true;
    EXPECT_EQ(window->applyMode(borderless), KRPlatformWindow::ModeApplied);
    settle();
    EXPECT_EQ(window->windowSize(), window->desktopMode()); // the requested size is not used
    EXPECT_EQ(window->applyMode({.width = 300, .height = 200}), KRPlatformWindow::ModeApplied);
}

} // namespace
