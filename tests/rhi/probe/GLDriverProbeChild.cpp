// Run as a child process by the failure-path tests: tries to start the OpenGL back end on whatever
// OpenGL the machine offers and prints what happened and the driver probe's report.
#include <cstdio>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/gl/KRGLContext.h"

namespace {

// Opens a hidden window with the given hints and asks KRRhiCreateDevice for an OpenGL device on it.
void tryDevice(const char* what, int major, int minor)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    KRGLContext::windowHints(0, false);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, minor);
    GLFWwindow* window = glfwCreateWindow(32, 32, "child", nullptr, nullptr);
    std::printf("%s window: %s\n", what, window ? "yes" : "no");
    KRRhiDeviceDesc desc;
    desc.surface.window = window;
    auto device = KRRhiCreateDevice(desc);
    std::printf("%s device: %s\n", what, device ? "yes" : "no");
    device.reset();
    if (window)
        glfwDestroyWindow(window);
}

} // namespace

int main()
{
    if (!glfwInit()) {
        std::printf("no GLFW\n");
        return 2;
    }
    tryDevice("4.1", 4, 1);
    tryDevice("3.3", 3, 3);
    const KRRhiDriverReport report = KRRhiProbeOpenGLDriver();
    std::printf("probe: %d.%d core=%d version=%s renderer=%s vendor=%s\n", report.major, report.minor, report.core ? 1 : 0,
                report.version.c_str(), report.renderer.c_str(), report.vendor.c_str());
    for (const std::string& requirement : KRRhiMinimumRequirements())
        std::printf("needs: %s\n", requirement.c_str());
    std::fflush(stdout);
    glfwTerminate();
    return 0;
}
