#include "platform/window/KRGlfwWindow.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>

#include "platform/KRClock.h"
#include "platform/KRGamepad.h"
#include "platform/KRProfiler.h"
#include "platform/KRTerminationHandlers.h"
#include "rhi/gl/KRGLContext.h"
#include "rhi/metal/KRMetalLayer.h"

namespace {

// Joysticks as GLFW reports them.
class GlfwJoysticks final : public KRPadReader::Joysticks {
public:
    bool present(int id) override { return glfwJoystickPresent(id) == GLFW_TRUE; }
    bool isGamepad(int id) override { return glfwJoystickIsGamepad(id) == GLFW_TRUE; }
    std::string name(int id) override
    {
        const char* name = glfwGetGamepadName(id);
        return name != nullptr ? name : "";
    }
    bool readGamepad(int id, std::array<bool, 15>& buttons, std::array<float, 6>& axes) override
    {
        GLFWgamepadstate state;
        if (glfwGetGamepadState(id, &state) != GLFW_TRUE)
            return false;
        for (int i = 0; i < 15; ++i)
            buttons[i] = state.buttons[i] == GLFW_PRESS;
        for (int i = 0; i < 6; ++i)
            axes[i] = state.axes[i];
        return true;
    }
};

// "KR_NO_FOCUS" beginning with 1, read once per process.
bool noFocus()
{
    static const bool value = [] {
        const char* text = std::getenv("KR_NO_FOCUS");
        return text != nullptr && text[0] == '1';
    }();
    return value;
}

void checkLinkedVersion()
{
    int major = 0, minor = 0, revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    if (major == GLFW_VERSION_MAJOR && minor == GLFW_VERSION_MINOR)
        return;
    std::cout << "[Video] GLFW header/library mismatch: compiled against " << GLFW_VERSION_MAJOR << "."
              << GLFW_VERSION_MINOR << "." << GLFW_VERSION_REVISION << ", linked against " << major << "." << minor
              << "." << revision << ". Only APIs present in both are safe to call." << std::endl;
}

const GLFWvidmode* primaryMode()
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    return monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
}

void setWindowHints(const KRPlatformWindow::OpenDesc& desc)
{
    glfwDefaultWindowHints();
    if (desc.backend == KRRhiBackend::opengl)
        KRGLContext::windowHints(desc.samples, desc.hdr);
    else
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    if (noFocus()) {
        glfwWindowHint(GLFW_FOCUSED, GLFW_FALSE);
        glfwWindowHint(GLFW_FOCUS_ON_SHOW, GLFW_FALSE);
    }
}

} // namespace

KRGlfwWindow* KRGlfwWindow::s_instance = nullptr;

KRRhiSurface krGlfwSurface(GLFWwindow* window, KRRhiBackend backend)
{
    KRRhiSurface surface;
    surface.window = window;
    if (backend == KRRhiBackend::metal)
        surface.metalLayer = krGlfwAttachMetalLayer(window);
    glfwGetFramebufferSize(window, &surface.width, &surface.height);
    return surface;
}

std::unique_ptr<KRGlfwWindow> KRGlfwWindow::create(std::unique_ptr<KRPadReader::Joysticks> joysticks)
{
    if (glfwInit() != GLFW_TRUE)
        throw std::runtime_error("GLFW initialization failed - no window system available");
    checkLinkedVersion();
    if (primaryMode() == nullptr) {
        glfwTerminate();
        throw std::runtime_error("No display available (no monitor reported by the window system). Unlock the "
                                 "screen, attach a display, or run from a session that has one.");
    }
    if (!joysticks)
        joysticks = std::make_unique<GlfwJoysticks>();
    return std::unique_ptr<KRGlfwWindow>(new KRGlfwWindow(std::move(joysticks)));
}

KRGlfwWindow::KRGlfwWindow(std::unique_ptr<KRPadReader::Joysticks> joysticks)
    : m_joysticks(std::move(joysticks)), m_pad(*m_joysticks)
{
    s_instance = this;
}

KRGlfwWindow::~KRGlfwWindow()
{
    destroyNativeWindow();
    if (m_blankCursor != nullptr)
        glfwDestroyCursor(m_blankCursor);
    if (s_instance == this)
        s_instance = nullptr;
    glfwTerminate();
}

void KRGlfwWindow::destroyNativeWindow()
{
    if (m_window != nullptr)
        glfwDestroyWindow(m_window);
    m_window = nullptr;
    m_captured = false;
    m_haveLastCursor = false;
    m_applied = AppliedMode{};
    m_surface = KRRhiSurface{};
}

bool KRGlfwWindow::open(const OpenDesc& desc)
{
    int width = desc.width, height = desc.height;
    int keptX = 0, keptY = 0;
    const bool keep = desc.keepGeometry && m_window != nullptr;
    if (keep) {
        glfwGetWindowSize(m_window, &width, &height);
        glfwGetWindowPos(m_window, &keptX, &keptY);
    }
    destroyNativeWindow();
    setWindowHints(desc);
    m_window = glfwCreateWindow(width, height, "Tarvok", nullptr, nullptr);
    if (m_window == nullptr)
        return false;
    if (keep) {
        glfwSetWindowPos(m_window, keptX, keptY);
    } else if (const GLFWvidmode* mode = primaryMode()) {
        glfwSetWindowPos(m_window, (mode->width - width) / 2, (mode->height - height) / 2);
    }
    m_surface = krGlfwSurface(m_window, desc.backend);
    glfwSetCursorPosCallback(m_window, onCursorPos);
    glfwSetScrollCallback(m_window, onScroll);
    glfwSetKeyCallback(m_window, onKey);
    glfwSetMouseButtonCallback(m_window, onMouseButton);
    return true;
}

void KRGlfwWindow::close() { destroyNativeWindow(); }

void KRGlfwWindow::show()
{
    if (m_window != nullptr)
        glfwShowWindow(m_window);
}

const KRInputFrame& KRGlfwWindow::pump()
{
    {
        KRProfileScope scope("EndOfFrame_PollEvents");
        glfwPollEvents();
    }
    m_published = m_live;
    {
        KRProfileScope scope("EndOfFrame_Gamepad");
        m_pad.read(m_published.pad, krClockSeconds());
        KRGamepad::Poll(m_published.pad);
    }
    if (krTerminationRequested() && m_window != nullptr)
        glfwSetWindowShouldClose(m_window, GLFW_TRUE);
    sampleDevices();
    m_live.mouseDeltaX = m_live.mouseDeltaY = 0.0;
    m_live.scrollX = m_live.scrollY = 0.0f;
    return m_published;
}

// Keys, buttons and the cursor are sampled, so a released key is clear without any event.
void KRGlfwWindow::sampleDevices()
{
    if (m_window == nullptr)
        return;
    for (int key = KRInputFrame::kFirstSampledKey; key <= KRInputFrame::kLastSampledKey; ++key)
        if (glfwGetKey(m_window, key) == GLFW_PRESS)
            m_published.setKey(key);
    for (int button = 0; button < KRInputFrame::kMouseButtonCount; ++button)
        if (glfwGetMouseButton(m_window, button) == GLFW_PRESS)
            m_published.setMouseButton(button);
    glfwGetCursorPos(m_window, &m_published.cursorX, &m_published.cursorY);
}

bool KRGlfwWindow::closeRequested() const { return m_window != nullptr && glfwWindowShouldClose(m_window); }

void KRGlfwWindow::requestClose()
{
    if (m_window != nullptr)
        glfwSetWindowShouldClose(m_window, GLFW_TRUE);
}

bool KRGlfwWindow::imguiInit() { return ImGui_ImplGlfw_InitForOther(m_window, true); }
void KRGlfwWindow::imguiNewFrame() { ImGui_ImplGlfw_NewFrame(); }
void KRGlfwWindow::imguiShutdown() { ImGui_ImplGlfw_Shutdown(); }

bool KRGlfwWindow::setBlankCursor()
{
    if (m_blankCursor == nullptr) {
        unsigned char pixel[4] = {0, 0, 0, 0};
        GLFWimage image{1, 1, pixel};
        m_blankCursor = glfwCreateCursor(&image, 0, 0);
    }
    if (m_blankCursor == nullptr)
        return false;
    glfwSetCursor(m_window, m_blankCursor);
    return true;
}

void KRGlfwWindow::setPointerCaptured(bool captured)
{
    m_captured = captured;
    if (m_window == nullptr)
        return;
    const int target = captured ? GLFW_CURSOR_DISABLED : GLFW_CURSOR_NORMAL;
    if (glfwGetInputMode(m_window, GLFW_CURSOR) != target)
        m_haveLastCursor = false;
    if (captured)
        setBlankCursor();
    else
        glfwSetCursor(m_window, nullptr);
    glfwSetInputMode(m_window, GLFW_CURSOR, target);
}

void KRGlfwWindow::recentrePointer()
{
    if (m_window == nullptr || glfwGetInputMode(m_window, GLFW_CURSOR) == GLFW_CURSOR_DISABLED)
        return;
    int width = 0, height = 0;
    glfwGetWindowSize(m_window, &width, &height);
    m_lastCursorX = width / 2.0;
    m_lastCursorY = height / 2.0;
    m_haveLastCursor = true;
    glfwSetCursorPos(m_window, m_lastCursorX, m_lastCursorY);
}

KRPlatformWindow::Size KRGlfwWindow::framebufferSize() const
{
    Size size;
    if (m_window != nullptr)
        glfwGetFramebufferSize(m_window, &size.width, &size.height);
    return size;
}

KRPlatformWindow::Size KRGlfwWindow::windowSize() const
{
    Size size;
    if (m_window != nullptr)
        glfwGetWindowSize(m_window, &size.width, &size.height);
    return size;
}

bool KRGlfwWindow::iconified() const { return m_window != nullptr && glfwGetWindowAttrib(m_window, GLFW_ICONIFIED); }
bool KRGlfwWindow::focused() const { return m_window != nullptr && glfwGetWindowAttrib(m_window, GLFW_FOCUSED); }

KRPlatformWindow::Size KRGlfwWindow::desktopMode() const
{
    const GLFWvidmode* mode = primaryMode();
    return mode != nullptr ? Size{mode->width, mode->height} : Size{};
}

std::int32_t KRGlfwWindow::desktopRefreshHz() const
{
    const GLFWvidmode* mode = primaryMode();
    return mode != nullptr ? mode->refreshRate : 0;
}

bool KRGlfwWindow::sameMode(const Mode& mode, std::int32_t width, std::int32_t height) const
{
    return m_applied.valid && m_applied.fullscreen == mode.fullscreen && m_applied.width == width &&
           m_applied.height == height && m_applied.borderless == mode.borderless &&
           (mode.fullscreen || m_applied.decorated == mode.decorated);
}

void KRGlfwWindow::restoreCursorMode(int cursorMode)
{
    glfwSetInputMode(m_window, GLFW_CURSOR, cursorMode);
    m_haveLastCursor = false;
    if (cursorMode == GLFW_CURSOR_DISABLED)
        setBlankCursor();
}

std::int32_t KRGlfwWindow::applyMode(const Mode& mode)
{
    if (m_window == nullptr)
        return ModeUnchanged;
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* video = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    const int cursorMode = glfwGetInputMode(m_window, GLFW_CURSOR);
    const bool useDesktop = mode.fullscreen && video != nullptr;
    const std::int32_t width = useDesktop ? video->width : mode.width;
    const std::int32_t height = useDesktop ? video->height : mode.height;

    if (sameMode(mode, width, height)) {
        std::cout << "[Video] Window mode unchanged (" << width << "x" << height
                  << (mode.fullscreen ? ", fullscreen" : ", windowed") << "); leaving the window alone." << std::endl;
        restoreCursorMode(cursorMode);
        return ModeUnchanged;
    }
    if (video == nullptr) {
        std::cout << "[Video] No monitor available; resizing in place without centering." << std::endl;
        glfwSetWindowSize(m_window, mode.width, mode.height);
        m_applied = AppliedMode{};
        restoreCursorMode(cursorMode);
        return ModeResizedInPlace;
    }
    if (mode.fullscreen) {
        glfwSetWindowAttrib(m_window, GLFW_AUTO_ICONIFY, GLFW_TRUE);
        glfwSetWindowMonitor(m_window, monitor, 0, 0, video->width, video->height, video->refreshRate);
    } else {
        glfwSetWindowAttrib(m_window, GLFW_DECORATED, mode.decorated ? GLFW_TRUE : GLFW_FALSE);
        glfwSetWindowAttrib(m_window, GLFW_AUTO_ICONIFY, GLFW_TRUE);
        glfwSetWindowMonitor(m_window, nullptr, (video->width - mode.width) / 2, (video->height - mode.height) / 2,
                             mode.width, mode.height, GLFW_DONT_CARE);
    }
    m_applied = AppliedMode{true, mode.fullscreen, mode.decorated, mode.borderless, width, height};
    restoreCursorMode(cursorMode);
    return ModeApplied;
}

float KRGlfwWindow::displayHeadroom() const { return krGlfwWindowHeadroom(m_window); }

std::string KRGlfwWindow::libraryDescription() const
{
    int major = 0, minor = 0, revision = 0;
    glfwGetVersion(&major, &minor, &revision);
    return "GLFW - " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision) + "\n" +
           glfwGetVersionString();
}

void KRGlfwWindow::onCursorPos(GLFWwindow*, double x, double y)
{
    KRGamepad::NoteMouseMotion(x, y);
    KRGlfwWindow* self = s_instance;
    if (self == nullptr)
        return;
    if (self->m_haveLastCursor) {
        self->m_live.mouseDeltaX += x - self->m_lastCursorX;
        self->m_live.mouseDeltaY += y - self->m_lastCursorY;
    }
    self->m_haveLastCursor = true;
    self->m_lastCursorX = x;
    self->m_lastCursorY = y;
}

void KRGlfwWindow::onScroll(GLFWwindow*, double dx, double dy)
{
    if (s_instance == nullptr)
        return;
    s_instance->m_live.scrollX += static_cast<float>(dx);
    s_instance->m_live.scrollY += static_cast<float>(dy);
}

void KRGlfwWindow::onKey(GLFWwindow*, int, int, int action, int)
{
    if (s_instance != nullptr && action == GLFW_PRESS)
        KRGamepad::NoteKeyboardOrMouseUse();
}

void KRGlfwWindow::onMouseButton(GLFWwindow*, int, int action, int)
{
    if (s_instance != nullptr && action == GLFW_PRESS)
        KRGamepad::NoteKeyboardOrMouseUse();
}
