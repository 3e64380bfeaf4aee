#include "rhi/null/KRRhiNullDevice.h"

#include <algorithm>
#include <cstring>

#include "rhi/KRRhiImGuiRenderer.h"
#include "rhi/KRRhiPipelineKey.h"

namespace {

class NullSwapchain final : public KRRhiSwapchain {
public:
    bool enableComposition(int, int, int) override { return m_composition = true; }
    bool hasComposition() const override { return m_composition; }
    void resize(int, int) override {}
    void bindComposition() override {}
    void beginReadback() override {}
    void endReadback() override {}
    bool readFrame(int width, int height, std::uint8_t* destination) override
    {
        if (width < 1 || height < 1)
            return false;
        std::memset(destination, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        return true;
    }
    void present(float) override {}
    void setVSync(bool) override {}

private:
    bool m_composition = false;
};

class NullCommandList final : public KRRhiCommandList {
public:
    void beginPass(const KRRhiPassDesc& pass) override { m_bound.target = pass.target; }
    void endPass() override {}
    KRRhiBoundTarget boundTarget() const override { return m_bound; }
    void rebindTarget(const KRRhiBoundTarget& bound) override { m_bound = bound; }
    void setViewport(int x, int y, int width, int height, float, float) override { m_bound.viewport = {x, y, width, height}; }
    void setScissor(int, int, int, int) override {}
    void clearScissor() override {}
    void setWireframe(bool) override {}
    void setPipeline(KRRhiPipeline&) override {}
    void setVertexBuffer(int, KRRhiBuffer&) override {}
    void setIndexBuffer(KRRhiBuffer&, KRRhiIndexFormat) override {}
    void draw(int, int, int) override {}
    void drawIndexed(int, int, int, int) override {}
    void beginOcclusionQuery(KRRhiOcclusionQuery&) override {}
    void endOcclusionQuery() override {}
    void beginElapsedQuery(KRRhiElapsedQuery&) override {}
    void endElapsedQuery() override {}
    void pushDebugGroup(const char*) override {}
    void popDebugGroup() override {}
    void resolve(KRRhiRenderTarget&, KRRhiRenderTarget&, bool, bool) override {}
    void grabCurrentTarget(KRRhiTexture&, int, int, int, int) override {}

private:
    KRRhiBoundTarget m_bound;
};

class NullProgram final : public KRRhiShaderProgram {
public:
    NullProgram() : serial(nextSerial++) {}
    void setBool(std::string_view, bool) override {}
    void setInt(std::string_view, int) override {}
    void setFloat(std::string_view, float) override {}
    void setVec2(std::string_view, const glm::vec2&) override {}
    void setVec3(std::string_view, const glm::vec3&) override {}
    void setUVec3(std::string_view, const glm::uvec3&) override {}
    void setVec4(std::string_view, const glm::vec4&) override {}
    void setMat2(std::string_view, const glm::mat2&) override {}
    void setMat3(std::string_view, const glm::mat3&) override {}
    void setMat4(std::string_view, const glm::mat4&) override {}
    void setIntArray(std::string_view, const int*, int) override {}
    void setFloatArray(std::string_view, const float*, int) override {}
    void setVec2Array(std::string_view, const glm::vec2*, int) override {}
    void setVec3Array(std::string_view, const glm::vec3*, int) override {}
    void setUVec3Array(std::string_view, const glm::uvec3*, int) override {}
    void setVec4Array(std::string_view, const glm::vec4*, int) override {}
    void setUVec4Array(std::string_view, const std::uint32_t*, int) override {}
    bool hasUniform(std::string_view) const override { return false; }
    void bindTexture(std::string_view, KRRhiTexture*) override {}
    unsigned nativeProgram() const override { return 0; }

    const std::uint64_t serial; // keys cached pipelines; never reused within the process

private:
    static inline std::uint64_t nextSerial = 1;
};

class NullTexture final : public KRRhiTexture {
public:
    explicit NullTexture(const KRRhiTextureDesc& desc) : m_desc(desc) {}
    const KRRhiTextureDesc& desc() const override { return m_desc; }
    void upload(int, int, const void*, std::size_t) override {}
    void uploadRegion(int, int, int, int, int, int, const void*, std::size_t) override {}
    void generateMips() override {}
    void setSampler(const KRRhiSamplerDesc& sampler) override { m_desc.sampler = sampler; }
    bool readbackRGBA8(int, int, void* destination, std::size_t capacity) override
    {
        if (capacity > 0)
            std::memset(destination, 0, capacity);
        return true;
    }

private:
    KRRhiTextureDesc m_desc;
};

class NullBuffer final : public KRRhiBuffer {
public:
    explicit NullBuffer(const KRRhiBufferDesc& desc) : m_desc(desc) {}
    const KRRhiBufferDesc& desc() const override { return m_desc; }
    void write(const void*, std::size_t bytes) override { m_desc.size = bytes; }
    void writeRange(std::size_t, const void*, std::size_t) override {}

private:
    KRRhiBufferDesc m_desc;
};

class NullPipeline final : public KRRhiPipeline {
public:
    explicit NullPipeline(const KRRhiPipelineDesc& desc) : m_desc(desc) {}
    const KRRhiPipelineDesc& desc() const override { return m_desc; }

private:
    KRRhiPipelineDesc m_desc;
};

class NullRenderTarget final : public KRRhiRenderTarget {
public:
    explicit NullRenderTarget(const KRRhiRenderTargetDesc& desc) : m_desc(desc), m_width(desc.width), m_height(desc.height)
    {
        const KRRhiAttachment& reference = desc.colorCount > 0 ? desc.color[0] : desc.depth;
        if (!reference.texture)
            return;
        const KRRhiTextureDesc& texture = reference.texture->desc();
        if (m_width == 0)
            m_width = std::max(1, texture.width >> reference.mip);
        if (m_height == 0)
            m_height = std::max(1, texture.height >> reference.mip);
    }
    const KRRhiRenderTargetDesc& desc() const override { return m_desc; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }

private:
    KRRhiRenderTargetDesc m_desc;
    int m_width;
    int m_height;
};

class NullOcclusionQuery final : public KRRhiOcclusionQuery {
public:
    bool ready() const override { return true; }
    std::uint64_t samplesPassed() const override { return 0; }
};

class NullElapsedQuery final : public KRRhiElapsedQuery {
public:
    bool ready() const override { return true; }
    std::uint64_t nanoseconds() const override { return 0; }
};

} // namespace

KRRhiNullDevice::KRRhiNullDevice(const KRRhiDeviceDesc&)
    : m_swapchain(std::make_unique<NullSwapchain>())
    , m_commandList(std::make_unique<NullCommandList>())
{
    m_caps.renderer = "null";
    m_caps.vendor = "none";
    m_caps.version = "none";
    m_caps.maxSamples = 8;
    m_caps.maxTextureSize = 16384;
    m_caps.bcTextures = true;
    m_caps.rgtcTextures = true;
}

KRRhiNullDevice::~KRRhiNullDevice()
{
    m_quadBuffer.reset();
    m_pipelines.clear();
    m_commandList.reset();
    m_swapchain.reset();
}

std::unique_ptr<KRRhiShaderProgram> KRRhiNullDevice::createProgram(const KRRhiProgramDesc&)
{
    return std::make_unique<NullProgram>();
}

std::unique_ptr<KRRhiTexture> KRRhiNullDevice::createTexture(const KRRhiTextureDesc& desc, const char*)
{
    return std::make_unique<NullTexture>(desc);
}

std::unique_ptr<KRRhiBuffer> KRRhiNullDevice::createBuffer(const KRRhiBufferDesc& desc, const void*, const char*)
{
    return std::make_unique<NullBuffer>(desc);
}

KRRhiPipeline& KRRhiNullDevice::pipeline(const KRRhiPipelineDesc& desc)
{
    // Every program a null device meets is one of its own.
    const auto* program = static_cast<const NullProgram*>(desc.program);
    const std::uint64_t key = KRRhiPipelineKey::compute(desc, program ? program->serial : 0).key;
    auto& slot = m_pipelines[key];
    if (!slot)
        slot = std::make_unique<NullPipeline>(desc);
    return *slot;
}

std::unique_ptr<KRRhiRenderTarget> KRRhiNullDevice::createRenderTarget(const KRRhiRenderTargetDesc& desc, const char*)
{
    return std::make_unique<NullRenderTarget>(desc);
}

std::unique_ptr<KRRhiOcclusionQuery> KRRhiNullDevice::createOcclusionQuery(const char*)
{
    return std::make_unique<NullOcclusionQuery>();
}

std::unique_ptr<KRRhiElapsedQuery> KRRhiNullDevice::createElapsedQuery(const char*)
{
    return std::make_unique<NullElapsedQuery>();
}

KRRhiFullscreenQuad& KRRhiNullDevice::fullscreenQuad()
{
    if (!m_quadBuffer) {
        m_quadBuffer = std::make_unique<NullBuffer>(KRRhiBufferDesc{KRRhiVertexData, KRRhiBufferStatic, 96});
        m_quad.buffer = m_quadBuffer.get();
        m_quad.layout = KRRhiFullscreenQuadLayout();
        m_quad.vertexCount = 6;
    }
    return m_quad;
}

std::unique_ptr<KRRhiImGui> KRRhiNullDevice::createImGui()
{
    return std::make_unique<KRRhiImGuiRenderer>(*this);
}
