// The platform window on GLFW: a native window made hidden for a render back end, whose callbacks
// sum pointer motion and scroll between pumps while keys, buttons and the cursor are sampled.
#pragma once
#include <memory>

#include "platform/KRInputFrame.h"
#include "platform/window/KRPadReader.h"
#include "platform/window/KRPlatformWindow.h"

struct GLFWwindow;
struct GLFWcursor;

// The surface a device draws into: the handle, the Metal layer for that back end, the framebuffer size.
KRRhiSurface krGlfwSurface(GLFWwindow* window, KRRhiBackend backend);

class KRGlfwWindow final : public KRPlatformWindow {
public:
    // Initialises GLFW; throws when it cannot start or there is no display. Joysticks default to GLFW's.
    static std::unique_ptr<KRGlfwWindow> create(std::unique_ptr<KRPadReader::Joysticks> joysticks = nullptr);
    ~KRGlfwWindow() override;
    KRGlfwWindow(const KRGlfwWindow&) = delete;
    KRGlfwWindow& operator=(const KRGlfwWindow&) = delete;

    bool open(const OpenDesc& desc) override;
    void close() override;
    bool isOpen() const override { return m_window != nullptr; }
    void show() override;
    const KRInputFrame& pump() override;
    bool closeRequested() const override;
    void requestClose() override;
    const KRInputFrame& input() const override { return m_published; }
    bool imguiInit() override;
    void imguiNewFrame() override;
    void imguiShutdown() override;
    void setPointerCaptured(bool captured) override;
    bool pointerCaptured() const override { return m_captured; }
    void recentrePointer() override;
    Size framebufferSize() const override;
    Size windowSize() const override;
    bool iconified() const override;
    bool focused() const override;
    Size desktopMode() const override;
    std::int32_t desktopRefreshHz() const override;
    std::int32_t applyMode(const Mode& mode) override;
    KRRhiSurface surface() const override { return m_surface; }
    float displayHeadroom() const override;
    std::string libraryDescription() const override;

    GLFWwindow* nativeWindow() const { return m_window; }

    static void onCursorPos(GLFWwindow* window, double x, double y);
    static void onScroll(GLFWwindow* window, double dx, double dy);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onMouseButton(GLFWwindow* window, int button, int action, int mods);

private:
    struct AppliedMode {
        bool valid = false;
        bool fullscreen = false;
        bool decorated = false;
        bool borderless = false;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    explicit KRGlfwWindow(std::unique_ptr<KRPadReader::Joysticks> joysticks);
    void destroyNativeWindow();
    void sampleDevices();
    void restoreCursorMode(int cursorMode);
    bool setBlankCursor();
    bool sameMode(const Mode& mode, std::int32_t width, std::int32_t height) const;

    static KRGlfwWindow* s_instance;

    GLFWwindow* m_window = nullptr;
    KRInputFrame m_live;      // the callbacks add motion and scroll here between pumps
    KRInputFrame m_published; // what pump fills and input returns
    GLFWcursor* m_blankCursor = nullptr;
    bool m_captured = false;
    bool m_haveLastCursor = false;
    double m_lastCursorX = 0.0;
    double m_lastCursorY = 0.0;
    std::unique_ptr<KRPadReader::Joysticks> m_joysticks;
    KRPadReader m_pad;
    KRRhiSurface m_surface;
    AppliedMode m_applied;
};
