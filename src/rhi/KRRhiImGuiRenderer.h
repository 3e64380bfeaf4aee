// Renders ImGui draw data through any device.
#pragma once
#include <memory>

#include "rhi/KRRhiDevice.h"

struct ImDrawList;

class KRRhiImGuiRenderer final : public KRRhiImGui {
public:
    explicit KRRhiImGuiRenderer(KRRhiDevice& device);
    ~KRRhiImGuiRenderer() override;

    void newFrame() override;
    void render(ImDrawData* drawData) override;
    // Undoes a BeginDisabled left open by an earlier frame, which would dim all later drawing.
    void repairDisabledStack();

    // The orthographic projection of a display rectangle (window pixels, y down) to clip space.
    static glm::mat4 projection(float left, float top, float width, float height);

private:
    void bindRenderState(KRRhiPipeline& pipeline);
    void uploadGeometry(const ImDrawData& drawData);

    KRRhiDevice& m_device;
    float m_styleAlpha = 1.0f;
    std::unique_ptr<KRRhiShaderProgram> m_program;
    std::unique_ptr<KRRhiTexture> m_fontTexture;
    std::unique_ptr<KRRhiBuffer> m_vertexBuffer;
    std::unique_ptr<KRRhiBuffer> m_indexBuffer;
    KRRhiVertexLayout m_layout;
    std::vector<std::uint8_t> m_vertexStaging; // reused between frames
    std::vector<std::uint8_t> m_indexStaging;
};
