// A render device for tests that keeps what code asks of it: every program made and each uniform,
// texture and structure bound on it; every texture with its uploads; every buffer with its bytes
// and writes; passes, pipelines, draws and scissors. It draws nothing. It can refuse render targets
// above a sample count as a driver does, and offer ray structures when its capabilities say so.
#pragma once
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace krtest {

class RecordingProgram final : public KRRhiShaderProgram {
public:
    struct Call {
        std::string what;               // "int", "vec4", "mat4", "vec4[]", "texture", ...
        std::string name;
        std::vector<float> values;      // every number passed, in order
        KRRhiTexture* texture = nullptr;
    };
    std::vector<Call> calls;
    KRRhiProgramDesc desc;
    const std::uint64_t serial;         // keys this program's pipelines

    RecordingProgram();

    // The values of the last uniform write under the name; empty when it never was written.
    std::vector<float> last(std::string_view name) const;
    // Uniform writes under the name (texture binds not counted).
    int count(std::string_view name) const;
    // The texture last bound under the name, or null.
    KRRhiTexture* boundTexture(std::string_view name) const;
    // Units that carry two or more samplers among the calls from `first` on, each as
    // "unit N: a, b" (sampler names in the order first bound); a sampler's unit is the last
    // integer written under its name before it was bound. Empty when every sampler has its own.
    std::vector<std::string> sharedSamplerUnits(std::size_t first = 0) const;

    void setBool(std::string_view name, bool value) override;
    void setInt(std::string_view name, int value) override;
    void setFloat(std::string_view name, float value) override;
    void setVec2(std::string_view name, const glm::vec2& value) override;
    void setVec3(std::string_view name, const glm::vec3& value) override;
    void setUVec3(std::string_view name, const glm::uvec3& value) override;
    void setVec4(std::string_view name, const glm::vec4& value) override;
    void setMat2(std::string_view name, const glm::mat2& value) override;
    void setMat3(std::string_view name, const glm::mat3& value) override;
    void setMat4(std::string_view name, const glm::mat4& value) override;
    void setIntArray(std::string_view name, const int* values, int count) override;
    void setFloatArray(std::string_view name, const float* values, int count) override;
    void setVec2Array(std::string_view name, const glm::vec2* values, int count) override;
    void setVec3Array(std::string_view name, const glm::vec3* values, int count) override;
    void setUVec3Array(std::string_view name, const glm::uvec3* values, int count) override;
    void setVec4Array(std::string_view name, const glm::vec4* values, int count) override;
    void setUVec4Array(std::string_view name, const std::uint32_t* values, int count) override;
    bool hasUniform(std::string_view) const override { return true; }
    void bindTexture(std::string_view name, KRRhiTexture* texture) override;
    void bindAccelerationStructure(std::string_view name, KRRhiTopLevelAS* structure) override;
    void bindStorageBuffer(std::string_view name, KRRhiBuffer* buffer) override;
    unsigned nativeProgram() const override { return 0; }

private:
    void record(const char* what, std::string_view name, std::vector<float> values);
};

// One upload into a texture: the whole level and layer, or a region of it.
struct TextureWrite {
    int mip = 0;
    int layer = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> bytes;

    std::vector<float> floats() const; // the bytes read as 32-bit floats
};

struct TextureRecord {
    KRRhiTextureDesc desc;
    std::string label;
    std::map<std::pair<int, int>, std::vector<std::uint8_t>> uploads; // (mip, layer) -> last whole upload
    std::vector<TextureWrite> writes;                                 // every upload, in order
    int mipGenerations = 0;
    bool alive = true;
};

struct BufferRecord {
    KRRhiBufferDesc desc;
    std::string label;
    std::vector<std::uint8_t> bytes; // as made, then as written; zeros where no data was given
    int writes = 0;                  // write and writeRange calls after it was made
    KRRhiBuffer* buffer = nullptr;   // null once the buffer is destroyed
};

// A timer query whose result the test sets: ready with 0 ns until told otherwise.
struct ScriptedElapsedQuery final : public KRRhiElapsedQuery {
    bool isReady = true;
    std::uint64_t elapsed = 0;
    bool ready() const override { return isReady; }
    std::uint64_t nanoseconds() const override { return elapsed; }
};

class RecordingDevice final : public KRRhiDevice {
public:
    struct Draw {
        KRRhiPipelineDesc pipeline;
        std::map<int, KRRhiBuffer*> vertexBuffers;
        KRRhiBuffer* indexBuffer = nullptr;
        bool indexed = false;
        int vertexCount = 0;
        int indexCount = 0;
        int instanceCount = 0;
        int first = 0;       // first vertex, or first index
        int baseVertex = 0;
    };
    struct Pass {
        KRRhiPassDesc desc;
        int draws = 0;       // draws issued while it was open
    };

    RecordingDevice();
    ~RecordingDevice() override;

    KRRhiCaps capabilities;        // starts as the null device's
    int refuseSamplesAbove = 1 << 30; // render targets with more samples are refused (made null)
    std::string refuseProgramsNaming;  // programs whose fragment path or defines hold this text throw, as a failed compile does

    std::vector<RecordingProgram*> programs;        // every program made, in order (owned by the caller)
    std::vector<std::shared_ptr<TextureRecord>> textures;
    std::vector<std::shared_ptr<BufferRecord>> buffers;
    std::vector<KRRhiRenderTargetDesc> targets;     // every target asked for, refused ones too
    std::vector<Pass> passes;
    std::vector<Draw> draws;
    std::vector<std::array<int, 4>> scissors;
    int scissorClears = 0;
    int pipelineBinds = 0;
    int topLevelBuilds = 0;
    std::vector<ScriptedElapsedQuery*> elapsedQueries;   // every timer query made, in order (owned by the caller)
    std::vector<ScriptedElapsedQuery*> elapsedBegun;     // the queries begun on the command list, in order
    int elapsedEnds = 0;
    KRRhiBoundTarget bound;                              // what boundTarget answers
    std::vector<KRRhiBoundTarget> rebinds;               // every target given back, in order

    // The last texture made with this label, or null.
    std::shared_ptr<TextureRecord> last(std::string_view label) const;
    int buffersLabelled(std::string_view label) const;
    // The first draw through a program whose fragment path holds this text, or null.
    const Draw* drawWith(std::string_view fragment) const;
    // Buffer write calls since the buffers were made, over all buffers.
    int bufferWrites() const;

    KRRhiBackend backend() const override { return KRRhiBackend::null; }
    const KRRhiCaps& caps() const override { return capabilities; }
    KRRhiSwapchain& swapchain() override { return m_null.swapchain(); }
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override;
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* data, const char* label) override;
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override;
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* label) override;
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* label) override;
    std::unique_ptr<KRRhiBottomLevelAS> createBottomLevelAS(const KRRhiGeometryDesc*, int, const char*) override;
    std::unique_ptr<KRRhiTopLevelAS> createTopLevelAS(unsigned capacity, const char*) override;
    std::unique_ptr<KRRhiBottomLevelAS> createDynamicBottomLevelAS(const KRRhiGeometryDesc*, int, const char*) override;
    KRRhiCommandList& cmd() override;
    KRRhiFullscreenQuad& fullscreenQuad() override { return m_null.fullscreenQuad(); }
    std::unique_ptr<KRRhiImGui> createImGui() override { return m_null.createImGui(); }

private:
    class Commands;

    KRRhiNullDevice m_null{KRRhiDeviceDesc{}};
    std::unordered_map<std::uint64_t, std::unique_ptr<KRRhiPipeline>> m_pipelines;
    std::unique_ptr<Commands> m_commands;
};

} // namespace krtest
