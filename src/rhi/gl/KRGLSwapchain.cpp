#include "rhi/gl/KRGLSwapchain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "rhi/KREmbeddedShaders.h"
#include "rhi/KRShaderPreprocess.h"
#include "rhi/gl/KRGL.h"
#include "rhi/gl/KRGLContext.h"
#include "rhi/gl/KRGLShaderProgram.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

constexpr const char* presentVertexPath = "shaders/present.vs";
constexpr const char* presentFragmentPath = "shaders/present.fs";

std::uint8_t toByte(float value)
{
    if (!(value == value))
        return 0;
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

KRGLSwapchain::KRGLSwapchain(const KRRhiDeviceDesc& desc, KRGLContext& context)
    : m_window(desc.surface.window), m_context(context), m_metalPresentActive(context.metalPresentActive())
{
}

KRGLSwapchain::~KRGLSwapchain()
{
    destroyBuffers();
    if (m_presentVertexArray)
        glDeleteVertexArrays(1, &m_presentVertexArray);
    if (m_presentProgram)
        glDeleteProgram(m_presentProgram);
}

unsigned KRGLSwapchain::compileStage(unsigned type, const char* path, const char* stageName)
{
    std::string source;
    if (!KR::EmbeddedShaders::tryLoadSource(path, source)) {
        std::printf("[Present] %s source not found: %s\n", stageName, path);
        return 0;
    }
    try {
        const std::string folder = std::string(path).substr(0, std::string(path).find_last_of('/'));
        source = KRShaderPreprocess::resolveIncludes(source, folder, path, KR::EmbeddedShaders::tryLoadSource, nullptr, 0);
    } catch (const std::exception& error) {
        std::printf("[Present] %s source: %s\n", stageName, error.what());
        return 0;
    }
    const GLuint shader = glCreateShader(type);
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    GLchar log[512] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    std::printf("[Present] %s compile failed: %s\n", stageName, log);
    glDeleteShader(shader);
    return 0;
}

bool KRGLSwapchain::buildProgram()
{
    if (m_presentProgram)
        return true;
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, presentVertexPath, "vertex");
    const GLuint fragment = vertex ? compileStage(GL_FRAGMENT_SHADER, presentFragmentPath, "fragment") : 0;
    if (!fragment) {
        if (vertex)
            glDeleteShader(vertex);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLchar log[512] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        std::printf("[Present] link failed: %s\n", log);
        glDeleteProgram(program);
        return false;
    }
    m_presentProgram = program;
    KRGLShaderProgram::useProgram(program);
    glUniform1i(glGetUniformLocation(program, "uFrame"), 0);
    m_scaleLocation = glGetUniformLocation(program, "uScale");
    KRGLShaderProgram::useProgram(0);
    glGenVertexArrays(1, &m_presentVertexArray);
    return true;
}

void KRGLSwapchain::destroyBuffers()
{
    if (m_compositionFramebuffer)
        glDeleteFramebuffers(1, &m_compositionFramebuffer);
    if (m_resolveFramebuffer)
        glDeleteFramebuffers(1, &m_resolveFramebuffer);
    if (m_colourRenderbuffer)
        glDeleteRenderbuffers(1, &m_colourRenderbuffer);
    if (m_depthStencilRenderbuffer)
        glDeleteRenderbuffers(1, &m_depthStencilRenderbuffer);
    if (m_resolveTexture)
        glDeleteTextures(1, &m_resolveTexture);
    m_compositionFramebuffer = m_resolveFramebuffer = m_colourRenderbuffer = m_depthStencilRenderbuffer = m_resolveTexture = 0;
}

bool KRGLSwapchain::createBuffers(int width, int height, int samples)
{
    destroyBuffers();
    m_compositionWidth = std::max(1, width);
    m_compositionHeight = std::max(1, height);
    m_compositionSamples = samples;
    const auto renderbuffer = [&](unsigned& name, GLenum format) {
        glGenRenderbuffers(1, &name);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        if (samples >= 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, m_compositionWidth, m_compositionHeight);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, m_compositionWidth, m_compositionHeight);
    };
    glGenFramebuffers(1, &m_compositionFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_compositionFramebuffer);
    renderbuffer(m_colourRenderbuffer, GL_RGBA16F);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colourRenderbuffer);
    renderbuffer(m_depthStencilRenderbuffer, GL_DEPTH24_STENCIL8);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencilRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::printf("[Present] multisampled composition buffer incomplete\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        destroyBuffers();
        return false;
    }

    glGenFramebuffers(1, &m_resolveFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_resolveFramebuffer);
    glGenTextures(1, &m_resolveTexture);
    glBindTexture(GL_TEXTURE_2D, m_resolveTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, m_compositionWidth, m_compositionHeight, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    KRGLShaderProgram::noteUnitBound(0, 0, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTexture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        std::printf("[Present] resolve buffer incomplete\n");
        destroyBuffers();
        return false;
    }
    return true;
}

void KRGLSwapchain::bindAndClearComposition()
{
    static constexpr GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr GLfloat farDepth = 1.0f;
    glBindFramebuffer(GL_FRAMEBUFFER, m_compositionFramebuffer);
    glViewport(0, 0, m_compositionWidth, m_compositionHeight);
    glDepthMask(GL_TRUE);
    glClearBufferfv(GL_COLOR, 0, black);
    glClearBufferfv(GL_DEPTH, 0, &farDepth);
}

bool KRGLSwapchain::enableComposition(int width, int height, int samples)
{
    if (!buildProgram() || !createBuffers(width, height, samples)) {
        std::printf("[Present] could not set up the composition surface; HDR output will present without it\n");
        m_composition = false;
        return false;
    }
    m_composition = true;
    bindAndClearComposition();
    std::printf("[Present] composing into RGBA16F %dx%d (%dx MSAA); the present pass converts for the display\n", width,
                height, samples);
    return true;
}

void KRGLSwapchain::resize(int width, int height)
{
    if (!m_composition || (std::max(1, width) == m_compositionWidth && std::max(1, height) == m_compositionHeight))
        return;
    if (!createBuffers(width, height, m_compositionSamples)) {
        m_composition = false;
        return;
    }
    bindAndClearComposition();
}

void KRGLSwapchain::bindComposition()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_composition ? m_compositionFramebuffer : 0);
}

void KRGLSwapchain::resolveComposition()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_compositionFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_resolveFramebuffer);
    glBlitFramebuffer(0, 0, m_compositionWidth, m_compositionHeight, 0, 0, m_compositionWidth, m_compositionHeight,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void KRGLSwapchain::beginReadback()
{
    if (!m_composition)
        return;
    resolveComposition();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_compositionFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFramebuffer);
}

void KRGLSwapchain::endReadback()
{
    if (m_composition)
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_compositionFramebuffer);
}

bool KRGLSwapchain::readFrame(int width, int height, std::uint8_t* destination)
{
    if (width < 1 || height < 1)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_composition) {
        const int copyWidth = std::min(width, m_compositionWidth);
        const int copyHeight = std::min(height, m_compositionHeight);
        GLint previousDraw = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
        resolveComposition();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_resolveFramebuffer);
        std::vector<float> pixels(static_cast<std::size_t>(copyWidth) * static_cast<std::size_t>(copyHeight) * 4);
        glReadPixels(0, 0, copyWidth, copyHeight, GL_RGBA, GL_FLOAT, pixels.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_compositionFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
        for (int row = 0; row < copyHeight; ++row) {
            for (int column = 0; column < copyWidth; ++column) {
                const float* source = &pixels[(static_cast<std::size_t>(row) * copyWidth + column) * 4];
                std::uint8_t* target = destination + (static_cast<std::size_t>(row) * width + column) * 4;
                target[0] = toByte(source[0]);
                target[1] = toByte(source[1]);
                target[2] = toByte(source[2]);
                target[3] = 255;
            }
        }
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    }
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        std::printf("[Screenshot] glReadPixels failed: GL error 0x%x\n", error);
        return false;
    }
    return true;
}

void KRGLSwapchain::present(float scale)
{
    if (!m_composition) {
        glfwSwapBuffers(m_window);
        return;
    }
    resolveComposition();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, m_compositionWidth, m_compositionHeight);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    KRGLShaderProgram::useProgram(m_presentProgram);
    glUniform1f(m_scaleLocation, scale);
    glBindTexture(GL_TEXTURE_2D, m_resolveTexture);
    KRGLShaderProgram::noteUnitBound(0, 0, 0);
    glBindVertexArray(m_presentVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    KRGLShaderProgram::useProgram(0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    bindAndClearComposition();
    glfwSwapBuffers(m_window);
}

void KRGLSwapchain::setVSync(bool on)
{
    m_context.setVSync(on);
}

void KRGLSwapchain::compositionSize(int& width, int& height) const
{
    if (m_composition) {
        width = m_compositionWidth;
        height = m_compositionHeight;
        return;
    }
    width = height = 0;
    if (m_window)
        glfwGetFramebufferSize(m_window, &width, &height);
}
