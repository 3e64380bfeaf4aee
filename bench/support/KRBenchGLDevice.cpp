#include "support/KRBenchGLDevice.h"

#include "rhi/KRRhiBackends.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/gl/KRGLContext.h"

#include <cstdlib>

#include <malloc.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

KRBenchGLDevice::KRBenchGLDevice(benchmark::State& state, int side)
{
    // A software rasteriser allocates and frees its bins frame after frame; keeping freed memory in
    // the process spares both sides the page faults that would otherwise swamp the calls measured.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    if (!std::getenv("DISPLAY") || !glfwInit()) {
        state.SkipWithError("no display for an OpenGL context (run under xvfb-run)");
        return;
    }
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    KRGLContext::windowHints(0, false);
    m_window = glfwCreateWindow(side, side, "bench", nullptr, nullptr);
    KRRhiDeviceDesc desc;
    desc.surface = {m_window, nullptr, side, side};
    m_device = m_window ? KRRhiCreateDevice(desc) : nullptr;
    if (!m_device)
        state.SkipWithError("no OpenGL 4.1 device");
}

KRBenchGLDevice::~KRBenchGLDevice()
{
    m_device.reset();
    if (m_window)
        glfwDestroyWindow(m_window);
}
