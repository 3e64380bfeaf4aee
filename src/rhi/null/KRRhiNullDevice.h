// A device without a GPU: every object can be made and driven, descriptions are kept, nothing is drawn.
#pragma once
#include <memory>
#include <unordered_map>

#include "rhi/KRRhiDevice.h"

class KRRhiNullDevice final : public KRRhiDevice {
public:
    explicit KRRhiNullDevice(const KRRhiDeviceDesc& desc);
    ~KRRhiNullDevice() override;

    KRRhiBackend backend() const override { return KRRhiBackend::null; }
    const KRRhiCaps& caps() const override { return m_caps; }
    KRRhiSwapchain& swapchain() override { return *m_swapchain; }
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override;
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* initialData, const char* label) override;
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override;
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* label) override;
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* label) override;
    KRRhiCommandList& cmd() override { return *m_commandList; }
    KRRhiFullscreenQuad& fullscreenQuad() override;
    std::unique_ptr<KRRhiImGui> createImGui() override;

private:
    KRRhiCaps m_caps;
    std::unique_ptr<KRRhiSwapchain> m_swapchain;
    std::unique_ptr<KRRhiCommandList> m_commandList;
    std::unordered_map<std::uint64_t, std::unique_ptr<KRRhiPipeline>> m_pipelines;
    std::unique_ptr<KRRhiBuffer> m_quadBuffer;
    KRRhiFullscreenQuad m_quad;
};
