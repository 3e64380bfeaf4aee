// The program's one window: opened for a render back end, pumped once per frame into an input
// frame, with pointer capture for mouse look, the ImGui platform layer, display modes and
// questions about the display. Headless runs get a window of our own without a window system.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "rhi/KRRhiTypes.h"

struct KRInputFrame;

class KRPlatformWindow {
public:
    struct OpenDesc {
        std::int32_t width = 0;    // client size in screen units
        std::int32_t height = 0;
        KRRhiBackend backend = KRRhiBackend::opengl;
        std::int32_t samples = 0;  // multisample count of an OpenGL context
        bool hdr = false;          // no client API of its own: the context is made offscreen
        bool keepGeometry = false; // an existing window's size and position win over width, height and centring
    };

    struct Mode {
        std::int32_t width = 0;    // requested windowed size
        std::int32_t height = 0;
        bool fullscreen = false;
        bool decorated = true;
        bool borderless = false;   // the configuration's choice; only part of the "unchanged" test
    };

    struct Size {
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const Size&) const = default;
    };

    // What applyMode did.
    enum ModeResult : std::int32_t { ModeUnchanged = 0, ModeApplied = 1, ModeResizedInPlace = 2 };

    virtual ~KRPlatformWindow() = default;
    // Creates (or recreates) the native window, hidden; false when it cannot be made.
    virtual bool open(const OpenDesc& desc) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void show() = 0;
    // Polls the window system and the gamepad; returns this frame's input.
    virtual const KRInputFrame& pump() = 0;
    virtual bool closeRequested() const = 0;
    virtual void requestClose() = 0;
    // The latest frame, without polling.
    virtual const KRInputFrame& input() const = 0;
    virtual bool imguiInit() = 0;
    virtual void imguiNewFrame() = 0;
    virtual void imguiShutdown() = 0;
    virtual void setPointerCaptured(bool captured) = 0;
    virtual bool pointerCaptured() const = 0;
    // Moves the pointer to the window's centre without producing motion; nothing while captured.
    virtual void recentrePointer() = 0;
    virtual Size framebufferSize() const = 0; // pixels
    virtual Size windowSize() const = 0;      // screen units
    virtual bool iconified() const = 0;
    virtual bool focused() const = 0;
    virtual Size desktopMode() const = 0;
    virtual std::int32_t desktopRefreshHz() const = 0;
    virtual std::int32_t applyMode(const Mode& mode) = 0;
    virtual KRRhiSurface surface() const = 0;
    virtual float displayHeadroom() const = 0; // 1.0 = SDR white
    virtual std::string libraryDescription() const = 0;

    // A GLFW window, or for headless runs a window without a window system. Throws a runtime error
    // when the window system cannot start or reports no display.
    static std::unique_ptr<KRPlatformWindow> create(bool headless);
};
