// The window of headless and server runs: no window system behind it. It has a fixed size, is never
// minimised, gives empty input frames (the disconnected pad still goes through the gamepad layer),
// closes on request or on a termination signal, and gives ImGui its display size and time step.
#pragma once
#include "platform/KRInputFrame.h"
#include "platform/window/KRPlatformWindow.h"

class KRHeadlessWindow final : public KRPlatformWindow {
public:
    static constexpr std::int32_t kWidth = 1280;
    static constexpr std::int32_t kHeight = 720;
    static constexpr std::int32_t kRefreshHz = 60;

    bool open(const OpenDesc& desc) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void show() override {}
    const KRInputFrame& pump() override;
    bool closeRequested() const override;
    void requestClose() override { m_closeRequested = true; }
    const KRInputFrame& input() const override { return m_frame; }
    bool imguiInit() override;
    void imguiNewFrame() override;
    void imguiShutdown() override;
    void setPointerCaptured(bool captured) override { m_captured = captured; }
    bool pointerCaptured() const override { return m_captured; }
    void recentrePointer() override {}
    Size framebufferSize() const override { return {kWidth, kHeight}; }
    Size windowSize() const override { return framebufferSize(); }
    bool iconified() const override { return false; }
    bool focused() const override { return m_open; }
    Size desktopMode() const override { return {kWidth, kHeight}; }
    std::int32_t desktopRefreshHz() const override { return kRefreshHz; }
    // The size is fixed: nothing to do.
    std::int32_t applyMode(const Mode&) override { return ModeUnchanged; }
    KRRhiSurface surface() const override;
    float displayHeadroom() const override { return 1.0f; }
    std::string libraryDescription() const override { return "Headless window (no window system)"; }

private:
    KRInputFrame m_frame;
    bool m_open = false;
    bool m_closeRequested = false;
    bool m_captured = false;
    double m_lastImguiFrame = -1.0;
};
