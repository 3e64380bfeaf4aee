// A null render device that records what models ask of it: the programs made (stage paths and
// defines), every uniform written (name and values), the buffers made and written, and the draws
// with their pipeline descriptions and bound buffers.
#pragma once
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace krtest {

class UniformLog final : public KRRhiShaderProgram {
public:
    struct Write {
        std::string name;
        std::vector<float> values;
    };
    std::vector<Write> writes;
    KRRhiProgramDesc desc;

    // The values last written under the name; empty when it never was.
    std::vector<float> last(const std::string& name) const
    {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it) {
            if (it->name == name) {
                return it->values;
            }
        }
        return {};
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const Write& write : writes) {
            n += write.name == name ? 1 : 0;
        }
        return n;
    }

    void setBool(std::string_view n, bool v) override { record(n, {v ? 1.0f : 0.0f}); }
    void setInt(std::string_view n, int v) override { record(n, {float(v)}); }
    void setFloat(std::string_view n, float v) override { record(n, {v}); }
    void setVec2(std::string_view n, const glm::vec2& v) override { record(n, {v.x, v.y}); }
    void setVec3(std::string_view n, const glm::vec3& v) override { record(n, {v.x, v.y, v.z}); }
    void setUVec3(std::string_view n, const glm::uvec3& v) override { record(n, {float(v.x), float(v.y), float(v.z)}); }
    void setVec4(std::string_view n, const glm::vec4& v) override { record(n, {v.x, v.y, v.z, v.w}); }
    void setMat2(std::string_view n, const glm::mat2&) override { record(n, {}); }
    void setMat3(std::string_view n, const glm::mat3&) override { record(n, {}); }
    void setMat4(std::string_view n, const glm::mat4& m) override { record(n, {m[3][0], m[3][1], m[3][2]}); }
    void setIntArray(std::string_view n, const int*, int c) override { record(n, {float(c)}); }
    void setFloatArray(std::string_view n, const float* v, int c) override { record(n, std::vector<float>(v, v + c)); }
    void setVec2Array(std::string_view n, const glm::vec2*, int c) override { record(n, {float(c)}); }
    void setVec3Array(std::string_view n, const glm::vec3*, int c) override { record(n, {float(c)}); }
    void setUVec3Array(std::string_view n, const glm::uvec3*, int c) override { record(n, {float(c)}); }
    void setVec4Array(std::string_view n, const glm::vec4* v, int c) override
    {
        std::vector<float> flat;
        for (int i = 0; i < c; ++i) {
            flat.insert(flat.end(), {v[i].x, v[i].y, v[i].z, v[i].w});
        }
        record(n, flat);
    }
    void setUVec4Array(std::string_view n, const std::uint32_t*, int c) override { record(n, {float(c)}); }
    bool hasUniform(std::string_view) const override { return true; }
    void bindTexture(std::string_view n, KRRhiTexture*) override { record(std::string(n) + "@texture", {}); }
    unsigned nativeProgram() const override { return 0; }

private:
    void record(std::string_view name, std::vector<float> values) { writes.push_back({std::string(name), std::move(values)}); }
};

class ModelRecordingDevice final : public KRRhiDevice {
public:
    struct Draw {
        KRRhiPipelineDesc pipeline;
        std::map<int, KRRhiBuffer*> vertexBuffers;
        int indexCount = 0;
        int instanceCount = 0;
    };
    struct BufferMade {
        KRRhiBufferDesc desc;
        std::string label;
        KRRhiBuffer* buffer = nullptr;
    };

    std::vector<UniformLog*> programs;
    std::vector<BufferMade> buffers;
    std::vector<Draw> draws;
    KRRhiCaps capabilities;

    KRRhiBackend backend() const override { return KRRhiBackend::null; }
    const KRRhiCaps& caps() const override { return capabilities; }
    KRRhiSwapchain& swapchain() override { return m_null.swapchain(); }
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override
    {
        auto program = std::make_unique<UniformLog>();
        program->desc = desc;
        programs.push_back(program.get());
        return program;
    }
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override
    {
        return m_null.createTexture(desc, label);
    }
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* data, const char* label) override
    {
        auto buffer = m_null.createBuffer(desc, data, label);
        buffers.push_back({desc, label, buffer.get()});
        return buffer;
    }
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override
    {
        m_pending.pipeline = desc;
        m_pending.vertexBuffers.clear();
        return m_null.pipeline(KRRhiPipelineDesc{});
    }
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& d, const char* l) override
    {
        return m_null.createRenderTarget(d, l);
    }
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* l) override { return m_null.createOcclusionQuery(l); }
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* l) override { return m_null.createElapsedQuery(l); }
    KRRhiCommandList& cmd() override { return m_commands; }
    KRRhiFullscreenQuad& fullscreenQuad() override { return m_null.fullscreenQuad(); }
    std::unique_ptr<KRRhiImGui> createImGui() override { return m_null.createImGui(); }

private:
    class Commands final : public KRRhiCommandList {
    public:
        explicit Commands(ModelRecordingDevice& owner) : m_owner(owner) {}
        void beginPass(const KRRhiPassDesc&) override {}
        void endPass() override {}
        KRRhiBoundTarget boundTarget() const override { return {}; }
        void rebindTarget(const KRRhiBoundTarget&) override {}
        void setViewport(int, int, int, int, float, float) override {}
        void setScissor(int, int, int, int) override {}
        void clearScissor() override {}
        void setWireframe(bool) override {}
        void setPipeline(KRRhiPipeline&) override {}
        void setVertexBuffer(int slot, KRRhiBuffer& buffer) override { m_owner.m_pending.vertexBuffers[slot] = &buffer; }
        void setIndexBuffer(KRRhiBuffer&, KRRhiIndexFormat) override {}
        void draw(int, int, int) override {}
        void drawIndexed(int indexCount, int instanceCount, int, int) override
        {
            m_owner.m_pending.indexCount = indexCount;
            m_owner.m_pending.instanceCount = instanceCount;
            m_owner.draws.push_back(m_owner.m_pending);
        }
        void beginOcclusionQuery(KRRhiOcclusionQuery&) override {}
        void endOcclusionQuery() override {}
        void beginElapsedQuery(KRRhiElapsedQuery&) override {}
        void endElapsedQuery() override {}
        void pushDebugGroup(const char*) override {}
        void popDebugGroup() override {}
        void resolve(KRRhiRenderTarget&, KRRhiRenderTarget&, bool, bool) override {}
        void grabCurrentTarget(KRRhiTexture&, int, int, int, int) override {}

    private:
        ModelRecordingDevice& m_owner;
    };

    KRRhiNullDevice m_null{KRRhiDeviceDesc{}};
    Commands m_commands{*this};
    Draw m_pending;
};

} // namespace krtest
