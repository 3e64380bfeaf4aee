// Presents the OpenGL back end's frames: straight from the window's framebuffer, or composed offscreen in
// RGBA16F (optionally multisampled) and converted for the display by the present pass.
#pragma once
#include <cstdint>

#include "rhi/KRRhiDevice.h"

class KRGLContext;

class KRGLSwapchain final : public KRRhiSwapchain {
public:
    KRGLSwapchain(const KRRhiDeviceDesc& desc, KRGLContext& context);
    ~KRGLSwapchain() override;
    KRGLSwapchain(const KRGLSwapchain&) = delete;
    KRGLSwapchain& operator=(const KRGLSwapchain&) = delete;

    bool enableComposition(int width, int height, int samples) override;
    bool hasComposition() const override { return m_composition; }
    void resize(int width, int height) override;
    void bindComposition() override;
    void beginReadback() override;
    void endReadback() override;
    // Rows are not flipped: row 0 is the bottom of the frame.
    bool readFrame(int width, int height, std::uint8_t* destination) override;
    // Multiplies the composed colour by scale (paper white in nits / 80).
    void present(float scale) override;
    void setVSync(bool on) override;

    // The composition size when enabled, else the window's framebuffer size (0 x 0 without a window).
    void compositionSize(int& width, int& height) const;
    unsigned compositionFramebuffer() const { return m_compositionFramebuffer; }

private:
    bool buildProgram();
    unsigned compileStage(unsigned type, const char* path, const char* stageName);
    bool createBuffers(int width, int height, int samples);
    void destroyBuffers();
    void resolveComposition();
    void bindAndClearComposition();

    GLFWwindow* m_window;
    KRGLContext& m_context;
    bool m_metalPresentActive;
    bool m_composition = false;
    int m_compositionWidth = 1;
    int m_compositionHeight = 1;
    int m_compositionSamples = 0;
    unsigned m_compositionFramebuffer = 0;
    unsigned m_colourRenderbuffer = 0;
    unsigned m_depthStencilRenderbuffer = 0;
    unsigned m_resolveFramebuffer = 0;
    unsigned m_resolveTexture = 0;
    unsigned m_presentProgram = 0;
    unsigned m_presentVertexArray = 0;
    int m_scaleLocation = -1;
};
