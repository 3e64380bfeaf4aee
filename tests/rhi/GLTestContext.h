// A hidden GLFW window with an OpenGL device made through KRRhiCreateDevice, for tests that draw for real.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rhi/KRRhiDevice.h"
#include "support/DisplayRequirement.h"

struct GLFWwindow;

namespace krtest {

class GLTestContext {
public:
    // Null (with the reason) when there is no display or no OpenGL 4.1 context.
    static std::unique_ptr<GLTestContext> open(int width, int height, std::string& whyNot, bool noStateCache = false);
    ~GLTestContext();

    KRRhiDevice& device() { return *m_device; }
    GLFWwindow* window() const { return m_window; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The window's back buffer as RGBA8, bottom row first.
    std::vector<std::uint8_t> readWindow();

private:
    GLTestContext() = default;
    GLFWwindow* m_window = nullptr;
    std::unique_ptr<KRRhiDevice> m_device;
    int m_width = 0;
    int m_height = 0;
};

// One pass that clears the window (or composition) to black and covers it with the full-screen quad
// drawn by the program, with culling off.
void drawFullscreenPass(KRRhiDevice& device, KRRhiShaderProgram& program);

// One RGBA8 pixel of an image of the given width, bottom row first.
std::array<std::uint8_t, 4> pixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y);

// Two triangles of (x, y, u, v) covering a clip-space rectangle.
std::vector<float> quadVertices(float x0, float y0, float x1, float y1);
// The layout of quadVertices: position at location 0, texture coordinate at location 1.
KRRhiVertexLayout quadLayout();

} // namespace krtest

// Opens the context or ends the test with the reason there is none (a failure where a display is
// required, else a skip; see DisplayRequirement.h).
#define KR_OPEN_GL(context, width, height)                                      \
    std::string whyNoGL;                                                      \
    auto context = krtest::GLTestContext::open(width, height, whyNoGL);      \
    if (!context)                                                             \
        KR_DISPLAY_MISSING("no OpenGL 4.1 context: " + whyNoGL)
