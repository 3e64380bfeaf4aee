// A platform window whose pumps hand out frames that a test set up, for the input handlers' tests.
#pragma once
#include "platform/KRGamepad.h"
#include "platform/KRInputFrame.h"
#include "platform/window/KRPlatformWindow.h"

namespace krtest {

class ScriptedWindow final : public KRPlatformWindow {
public:
    KRInputFrame next;     // what the next pump returns (its pad goes through the gamepad layer)
    int recentres = 0;
    bool pointerHeld = false;   // as the last setPointerCaptured left it

    bool open(const OpenDesc&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    void show() override {}
    const KRInputFrame& pump() override
    {
        m_frame = next;
        KRGamepad::Poll(m_frame.pad);
        return m_frame;
    }
    bool closeRequested() const override { return false; }
    void requestClose() override {}
    const KRInputFrame& input() const override { return m_frame; }
    bool imguiInit() override { return true; }
    void imguiNewFrame() override {}
    void imguiShutdown() override {}
    void setPointerCaptured(bool captured) override { pointerHeld = captured; }
    bool pointerCaptured() const override { return pointerHeld; }
    void recentrePointer() override { ++recentres; }
    Size framebufferSize() const override { return {640, 480}; }
    Size windowSize() const override { return {640, 480}; }
    bool iconified() const override { return false; }
    bool focused() const override { return true; }
    Size desktopMode() const override { return {640, 480}; }
    std::int32_t desktopRefreshHz() const override { return 60; }
    std::int32_t applyMode(const Mode&) override { return ModeUnchanged; }
    KRRhiSurface surface() const override { return {}; }
    float displayHeadroom() const override { return 1.0f; }
    std::string libraryDescription() const override { return "scripted"; }

private:
    KRInputFrame m_frame;
};

} // namespace krtest
