// The command list of the OpenGL back end. Commands are issued at once; it remembers the fixed-function
// state it last sent, a vertex array per vertex layout and (with KRGLShaderProgram) each unit's texture,
// so that unchanged state is not sent again.
#pragma once
#include <array>
#include <cstdint>
#include <unordered_map>

#include "rhi/KRRhiDevice.h"

class KRGLSwapchain;
class KRGLPipeline;
class KRGLShaderProgram;
class KRGLOcclusionQuery;
class KRGLElapsedQuery;

class KRGLCommandList final : public KRRhiCommandList {
public:
    explicit KRGLCommandList(KRGLSwapchain& swapchain);
    ~KRGLCommandList() override;
    KRGLCommandList(const KRGLCommandList&) = delete;
    KRGLCommandList& operator=(const KRGLCommandList&) = delete;

    void beginPass(const KRRhiPassDesc& pass) override;
    void endPass() override;
    KRRhiBoundTarget boundTarget() const override;
    void rebindTarget(const KRRhiBoundTarget& bound) override;
    void setViewport(int x, int y, int width, int height, float minDepth, float maxDepth) override;
    void setScissor(int x, int y, int width, int height) override;
    void clearScissor() override;
    void setWireframe(bool on) override { m_wireframe = on; }
    void setPipeline(KRRhiPipeline& pipeline) override;
    void setVertexBuffer(int slot, KRRhiBuffer& buffer) override;
    void setIndexBuffer(KRRhiBuffer& buffer, KRRhiIndexFormat format) override;
    void draw(int vertexCount, int instanceCount, int firstVertex) override;
    void drawIndexed(int indexCount, int instanceCount, int firstIndex, int baseVertex) override;
    void beginOcclusionQuery(KRRhiOcclusionQuery& query) override;
    void endOcclusionQuery() override;
    void beginElapsedQuery(KRRhiElapsedQuery& query) override;
    void endElapsedQuery() override;
    void pushDebugGroup(const char* name) override;
    void popDebugGroup() override;
    void resolve(KRRhiRenderTarget& source, KRRhiRenderTarget& destination, bool colour, bool depth) override;
    void grabCurrentTarget(KRRhiTexture& destination, int x, int y, int width, int height) override;

private:
    // A GL vertex array for one vertex layout and the buffers whose pointers are set in it.
    struct VertexArray {
        unsigned name = 0;
        KRRhiVertexLayout layout;
        std::array<std::uint64_t, KRRhiVertexLayout::maxBuffers> bufferSerials{};
        std::uint64_t elementSerial = 0;
    };

    void sendFixedFunction(const KRRhiFixedFunction& state);
    float widestLine();
    VertexArray& bindForDraw();
    VertexArray& vertexArrayFor(const KRGLPipeline& pipeline);
    void settleSamplerUnits(KRGLShaderProgram& program);
    unsigned dummyTexture(unsigned target);

    KRGLSwapchain& m_swapchain;
    std::array<unsigned, 4> m_dummyTextures{0, 0, 0, 0};
    bool m_wireframe = false;
    float m_widestLine = 0.0f;   // asked of the context once
    KRRhiFixedFunction m_lastFixedFunction;
    bool m_fixedFunctionValid = false;
    bool m_lastWireframe = false;
    KRRhiRenderTarget* m_recordedTarget = nullptr;
    int m_recordedFramebuffer = 0;
    unsigned m_grabFramebuffer = 0;
    KRGLOcclusionQuery* m_activeOcclusionQuery = nullptr;
    KRGLElapsedQuery* m_activeElapsedQuery = nullptr;
    bool m_debugGroupOpen = false;
    std::unordered_map<std::uint64_t, VertexArray> m_vertexArrays;
    KRGLPipeline* m_currentPipeline = nullptr;
    std::array<KRRhiBuffer*, KRRhiVertexLayout::maxBuffers> m_vertexBuffers{};
    KRRhiBuffer* m_indexBuffer = nullptr;
    unsigned m_indexType;
    int m_indexSize = 2;
};
