#include "rhi/KRRhiImGuiRenderer.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <imgui.h>
#include <imgui_internal.h>

namespace {

constexpr const char* vertexStage = "shaders/imgui/imgui.vs";
constexpr const char* fragmentStage = "shaders/imgui/imgui.fs";

KRRhiSamplerDesc fontSampler()
{
    KRRhiSamplerDesc sampler;
    sampler.minFilter = 1;
    sampler.magFilter = 1;
    sampler.mipFilter = 0;
    sampler.wrapS = 1;
    sampler.wrapT = 1;
    sampler.wrapR = 0;
    sampler.borderColor = 0;
    sampler.maxAnisotropy = 1.0f;
    sampler.compare = false;
    sampler.maxLevel = -1;
    return sampler;
}

KRRhiFixedFunction overlayState()
{
    KRRhiFixedFunction state;
    state.depth = {false, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.srcAlpha = KRRhiBlendFactor::One;
    state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.colorOp = KRRhiBlendOp::Add;
    state.alphaOp = KRRhiBlendOp::Add;
    state.writeMask = 15;
    state.cull = 0;
    state.frontCounterClockwise = true;
    state.fill = 0;
    state.lineWidth = 1.0f;
    return state;
}

} // namespace

KRRhiImGuiRenderer::KRRhiImGuiRenderer(KRRhiDevice& device) : m_device(device)
{
    const float alpha = ImGui::GetStyle().Alpha;
    m_styleAlpha = alpha > 0.0f ? alpha : 1.0f;

    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "KRRhiImGuiRenderer";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    m_program = m_device.createProgram({vertexStage, fragmentStage, "", "", ""});

    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    KRRhiTextureDesc font;
    font.kind = KRRhiTexture2D;
    font.format = KRRhiFormat::RGBA8;
    font.width = width;
    font.height = height;
    font.depth = 1;
    font.mipLevels = 1;
    font.samples = 1;
    font.usage = KRRhiUsageSampled;
    font.sampler = fontSampler();
    m_fontTexture = m_device.createTexture(font, "ImGui font atlas");
    m_fontTexture->upload(0, 0, pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    io.Fonts->SetTexID(m_fontTexture->imguiId());

    m_vertexBuffer = m_device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "ImGui vertices");
    m_indexBuffer = m_device.createBuffer({KRRhiIndexData, KRRhiBufferDynamic, 0}, nullptr, "ImGui indices");

    m_layout.bufferCount = 1;
    m_layout.buffers[0] = {static_cast<int>(sizeof(ImDrawVert)), KRRhiPerVertex};
    m_layout.attributeCount = 3;
    m_layout.attributes[0] = {0, 0, static_cast<int>(offsetof(ImDrawVert, pos)), KRRhiVertexFormat::Float2};
    m_layout.attributes[1] = {1, 0, static_cast<int>(offsetof(ImDrawVert, uv)), KRRhiVertexFormat::Float2};
    m_layout.attributes[2] = {2, 0, static_cast<int>(offsetof(ImDrawVert, col)), KRRhiVertexFormat::UByte4Norm};
}

KRRhiImGuiRenderer::~KRRhiImGuiRenderer()
{
    m_device.waitIdle();
    if (ImGui::GetCurrentContext())
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    if (platform.shutdown)
        platform.shutdown();
    m_indexBuffer.reset();
    m_vertexBuffer.reset();
    m_fontTexture.reset();
    m_program.reset();
}

void KRRhiImGuiRenderer::repairDisabledStack()
{
    ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context)
        return;
    ImGuiStyle& style = ImGui::GetStyle();
    if (context->DisabledStackSize == 0 && style.Alpha > 0.0f)
        return;
    std::ostringstream line;
    line << "[ImGui] Repaired an unbalanced BeginDisabled/EndDisabled: stack " << context->DisabledStackSize
         << ", style alpha " << style.Alpha << " (put back to 0 and " << m_styleAlpha << ")\n";
    std::fputs(line.str().c_str(), stdout);
    context->DisabledStackSize = 0;
    style.Alpha = m_styleAlpha;
    context->DisabledAlphaBackup = m_styleAlpha;
}

void KRRhiImGuiRenderer::newFrame()
{
    repairDisabledStack();
    if (frameHook) {
        ImGuiIO& io = ImGui::GetIO();
        const ImGuiConfigFlags saved = io.ConfigFlags;
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
        if (platform.newFrame)
            platform.newFrame();
        io.ConfigFlags = (io.ConfigFlags & ~ImGuiConfigFlags_NavEnableGamepad) | (saved & ImGuiConfigFlags_NavEnableGamepad);
        frameHook();
    } else if (platform.newFrame) {
        platform.newFrame();
    }
}

glm::mat4 KRRhiImGuiRenderer::projection(float left, float top, float width, float height)
{
    const float right = left + width;
    const float bottom = top + height;
    glm::mat4 matrix(0.0f);
    matrix[0][0] = 2.0f / (right - left);
    matrix[1][1] = 2.0f / (top - bottom);
    matrix[2][2] = -1.0f;
    matrix[3][0] = (right + left) / (left - right);
    matrix[3][1] = (top + bottom) / (bottom - top);
    matrix[3][3] = 1.0f;
    return matrix;
}

void KRRhiImGuiRenderer::bindRenderState(KRRhiPipeline& pipeline)
{
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(pipeline);
    cmd.setVertexBuffer(0, *m_vertexBuffer);
    cmd.setIndexBuffer(*m_indexBuffer, sizeof(ImDrawIdx) == 4 ? KRRhiIndexFormat::UInt32 : KRRhiIndexFormat::UInt16);
}

void KRRhiImGuiRenderer::uploadGeometry(const ImDrawData& drawData)
{
    m_vertexStaging.clear();
    m_indexStaging.clear();
    for (int n = 0; n < drawData.CmdListsCount; ++n) {
        const ImDrawList& list = *drawData.CmdLists[n];
        const auto* vertices = reinterpret_cast<const std::uint8_t*>(list.VtxBuffer.Data);
        const auto* indices = reinterpret_cast<const std::uint8_t*>(list.IdxBuffer.Data);
        m_vertexStaging.insert(m_vertexStaging.end(), vertices, vertices + list.VtxBuffer.Size * sizeof(ImDrawVert));
        m_indexStaging.insert(m_indexStaging.end(), indices, indices + list.IdxBuffer.Size * sizeof(ImDrawIdx));
    }
    m_vertexBuffer->write(m_vertexStaging.data(), m_vertexStaging.size());
    m_indexBuffer->write(m_indexStaging.data(), m_indexStaging.size());
}

void KRRhiImGuiRenderer::render(ImDrawData* drawData)
{
    if (!drawData || drawData->CmdListsCount == 0 || drawData->TotalVtxCount == 0)
        return;
    const ImVec2 scale = drawData->FramebufferScale;
    const int framebufferWidth = static_cast<int>(drawData->DisplaySize.x * scale.x);
    const int framebufferHeight = static_cast<int>(drawData->DisplaySize.y * scale.y);
    if (framebufferWidth < 1 || framebufferHeight < 1)
        return;

    uploadGeometry(*drawData);
    m_program->setMat4("uProjection", projection(drawData->DisplayPos.x, drawData->DisplayPos.y,
                                                 drawData->DisplaySize.x, drawData->DisplaySize.y));
    KRRhiPipelineDesc desc;
    desc.program = m_program.get();
    desc.layout = m_layout;
    desc.topology = KRRhiTopology::Triangles;
    desc.fixedFunction = overlayState();
    KRRhiPipeline& pipeline = m_device.pipeline(desc);

    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setViewport(0, 0, framebufferWidth, framebufferHeight, 0.0f, 1.0f);
    bindRenderState(pipeline);

    const ImVec2 origin = drawData->DisplayPos;
    int vertexOffset = 0;
    int indexOffset = 0;
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        for (const ImDrawCmd& command : list->CmdBuffer) {
            if (command.UserCallback == ImDrawCallback_ResetRenderState) {
                bindRenderState(pipeline);
                continue;
            }
            if (command.UserCallback) {
                command.UserCallback(list, &command);
                bindRenderState(pipeline);
                continue;
            }
            // Clipped to the framebuffer, so a rectangle wholly outside it is skipped.
            const ImVec2 clipMin(std::max(0.0f, (command.ClipRect.x - origin.x) * scale.x),
                                 std::max(0.0f, (command.ClipRect.y - origin.y) * scale.y));
            const ImVec2 clipMax(std::min(static_cast<float>(framebufferWidth), (command.ClipRect.z - origin.x) * scale.x),
                                 std::min(static_cast<float>(framebufferHeight), (command.ClipRect.w - origin.y) * scale.y));
            if (clipMax.x <= clipMin.x || clipMax.y <= clipMin.y)
                continue;
            cmd.setScissor(static_cast<int>(clipMin.x), static_cast<int>(framebufferHeight - clipMax.y),
                           static_cast<int>(clipMax.x - clipMin.x), static_cast<int>(clipMax.y - clipMin.y));
            if (command.TextureId)
                m_program->bindTexture("uTexture", static_cast<KRRhiTexture*>(command.TextureId));
            cmd.drawIndexed(static_cast<int>(command.ElemCount), 1, static_cast<int>(command.IdxOffset) + indexOffset,
                            static_cast<int>(command.VtxOffset) + vertexOffset);
        }
        vertexOffset += list->VtxBuffer.Size;
        indexOffset += list->IdxBuffer.Size;
    }
    cmd.clearScissor();
}
