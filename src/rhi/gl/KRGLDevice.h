// The OpenGL 4.1 device: capabilities, the factories, the pipeline cache and the full-screen quad.
#pragma once
#include <memory>
#include <unordered_map>

#include "rhi/KRRhiDevice.h"

class KRGLContext;
class KRGLSwapchain;
class KRGLCommandList;
class KRGLPipeline;

class KRGLDevice final : public KRRhiDevice {
public:
    // Takes the context, which must be current.
    KRGLDevice(const KRRhiDeviceDesc& desc, std::unique_ptr<KRGLContext> context);
    ~KRGLDevice() override;

    KRRhiBackend backend() const override { return KRRhiBackend::opengl; }
    const KRRhiCaps& caps() const override { return m_caps; }
    KRRhiSwapchain& swapchain() override;
    // Throws std::runtime_error when a stage cannot be loaded, compiled or linked.
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override;
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* initialData, const char* label) override;
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override;
    // Null when the framebuffer is incomplete.
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* label) override;
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* label) override;
    KRRhiCommandList& cmd() override;
    KRRhiFullscreenQuad& fullscreenQuad() override;
    void waitIdle() override;
    void makeCurrent() override;
    std::unique_ptr<KRRhiImGui> createImGui() override;
    // Prints every pending GL error under the label.
    void reportErrors(const char* label) override;

private:
    void readCapabilities();
    void probeCompressedFormats();

    KRRhiCaps m_caps;
    std::unique_ptr<KRGLContext> m_context;
    std::unique_ptr<KRGLSwapchain> m_swapchain;
    std::unique_ptr<KRGLCommandList> m_commandList;
    std::unique_ptr<KRRhiBuffer> m_quadBuffer;
    KRRhiFullscreenQuad m_quad;
    std::unordered_map<std::uint64_t, std::unique_ptr<KRGLPipeline>> m_pipelines;
};
