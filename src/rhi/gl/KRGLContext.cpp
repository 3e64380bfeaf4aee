#include "rhi/gl/KRGLContext.h"

#include <cstdio>

#include "rhi/gl/KRGL.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "rhi/metal/KRMetalPresent.h"

namespace {

constexpr int requiredVersion = 41; // OpenGL 4.1

std::string driverString(PFNGLGETSTRINGPROC getString, GLenum name)
{
    const GLubyte* text = getString ? getString(name) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

GLFWwindow* openProbeWindow(int major, int minor)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    return glfwCreateWindow(64, 64, "probe", nullptr, nullptr);
}

} // namespace

void KRGLContext::windowHints(int samples, bool noClientApi)
{
    if (noClientApi) {
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        return;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_SAMPLES, samples);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, GLFW_FALSE);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 32);
}

std::unique_ptr<KRGLContext> KRGLContext::create(const KRRhiSurface& surface, bool hdr)
{
    std::unique_ptr<KRGLContext> context(new KRGLContext(surface.window, hdr));
    if (hdr) {
        // Extended-range output presents through Metal, which this platform does not have.
        if (!KRMetalPresent::init(surface.window))
            return nullptr;
    }
    if (!surface.window) {
        std::printf("[Video] no window to create the OpenGL context on\n");
        return nullptr;
    }
    glfwMakeContextCurrent(surface.window);
    const int version = epoxy_gl_version();
    if (version < requiredVersion || !epoxy_is_desktop_gl()) {
        std::printf("[Video] the GL loader found OpenGL %d.%d on the window's context; 4.1 is needed\n", version / 10,
                    version % 10);
        return nullptr;
    }
    context->m_metalPresentActive = KRMetalPresent::isActive();
    return context;
}

KRRhiDriverReport KRGLContext::probeDriver()
{
    KRRhiDriverReport report;
    static constexpr int versions[][2] = {{4, 0}, {3, 3}, {3, 2}};
    GLFWwindow* probe = nullptr;
    for (const auto& version : versions) {
        probe = openProbeWindow(version[0], version[1]);
        if (probe) {
            report.core = true;
            break;
        }
    }
    if (!probe) {
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
        probe = glfwCreateWindow(64, 64, "probe", nullptr, nullptr);
    }
    if (!probe) {
        glfwDefaultWindowHints();
        return {};
    }
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwMakeContextCurrent(probe);
    const auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(glfwGetProcAddress("glGetString"));
    report.major = glfwGetWindowAttrib(probe, GLFW_CONTEXT_VERSION_MAJOR);
    report.minor = glfwGetWindowAttrib(probe, GLFW_CONTEXT_VERSION_MINOR);
    report.version = driverString(getString, GL_VERSION);
    report.renderer = driverString(getString, GL_RENDERER);
    report.vendor = driverString(getString, GL_VENDOR);
    glfwMakeContextCurrent(previous);
    glfwDestroyWindow(probe);
    glfwDefaultWindowHints();
    return report;
}

KRGLContext::~KRGLContext()
{
    if (m_hdr)
        KRMetalPresent::shutdown();
}

void KRGLContext::makeCurrent()
{
    glfwMakeContextCurrent(m_window);
}

void KRGLContext::setVSync(bool on)
{
    if (!on) {
        glfwSwapInterval(0);
        std::printf("[Video] VSync disabled\n");
        return;
    }
    glfwSwapInterval(-1);
    if (glfwExtensionSupported("WGL_EXT_swap_control_tear") || glfwExtensionSupported("GLX_EXT_swap_control_tear")) {
        std::printf("[Video] VSync enabled (adaptive -- tear on late frames)\n");
        return;
    }
    glfwSwapInterval(1);
    std::printf("[Video] VSync enabled (standard -- adaptive not supported)\n");
}
