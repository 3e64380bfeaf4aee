#include "GLTestContext.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "rhi/KRRhiBackends.h"
#include "rhi/gl/KRGLContext.h"

namespace krtest {

std::unique_ptr<GLTestContext> GLTestContext::open(int width, int height, std::string& whyNot, bool noStateCache)
{
    whyNot = missingDisplay();
    if (!whyNot.empty())
        return nullptr;
    if (!glfwInit()) {
        whyNot = "GLFW cannot start";
        return nullptr;
    }
    std::unique_ptr<GLTestContext> context(new GLTestContext());
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    KRGLContext::windowHints(0, false);
    context->m_window = glfwCreateWindow(width, height, "rhi test", nullptr, nullptr);
    if (!context->m_window) {
        whyNot = "no window with an OpenGL 4.1 core context";
        return nullptr;
    }
    glfwGetFramebufferSize(context->m_window, &context->m_width, &context->m_height);
    KRRhiDeviceDesc desc;
    desc.backend = KRRhiBackend::opengl;
    desc.surface = {context->m_window, nullptr, context->m_width, context->m_height};
    desc.noStateCache = noStateCache;
    context->m_device = KRRhiCreateDevice(desc);
    if (!context->m_device) {
        whyNot = "KRRhiCreateDevice gave no OpenGL device";
        return nullptr;
    }
    return context;
}

GLTestContext::~GLTestContext()
{
    m_device.reset();
    if (m_window)
        glfwDestroyWindow(m_window);
    // GLFW stays initialised: terminating it unloads the GL driver, whose own allocations would
    // then be reported as leaks without a module to tell them apart.
}

std::vector<std::uint8_t> GLTestContext::readWindow()
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4);
    m_device->swapchain().readFrame(m_width, m_height, pixels.data());
    return pixels;
}

void drawFullscreenPass(KRRhiDevice& device, KRRhiShaderProgram& program)
{
    KRRhiFullscreenQuad& quad = device.fullscreenQuad();
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout = quad.layout;
    KRRhiFixedFunction state;
    state.cull = 0;
    desc.fixedFunction = state;
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    KRRhiCommandList& cmd = device.cmd();
    cmd.beginPass(pass);
    cmd.setPipeline(device.pipeline(desc));
    cmd.setVertexBuffer(0, *quad.buffer);
    cmd.draw(quad.vertexCount, 1, 0);
    cmd.endPass();
}

std::array<std::uint8_t, 4> pixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

std::vector<float> quadVertices(float x0, float y0, float x1, float y1)
{
    return {x0, y0, 0, 0, x1, y0, 1, 0, x1, y1, 1, 1, x0, y0, 0, 0, x1, y1, 1, 1, x0, y1, 0, 1};
}

KRRhiVertexLayout quadLayout()
{
    return KRRhiFullscreenQuadLayout();
}

} // namespace krtest
