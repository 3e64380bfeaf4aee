#include "support/RecordingDevice.h"

#include "rhi/KRRhiPipelineKey.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace krtest {

namespace {

std::uint64_t nextRecordingSerial()
{
    static std::atomic<std::uint64_t> serial{1};
    return serial.fetch_add(1);
}

template <typename Vector>
std::vector<float> flatten(const Vector* values, int count, int components)
{
    std::vector<float> flat;
    flat.reserve(static_cast<std::size_t>(std::max(count, 0) * components));
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < components; ++c) {
            flat.push_back(static_cast<float>(values[i][c]));
        }
    }
    return flat;
}

template <typename Matrix>
std::vector<float> columns(const Matrix& matrix, int size)
{
    std::vector<float> flat;
    for (int column = 0; column < size; ++column) {
        for (int row = 0; row < size; ++row) {
            flat.push_back(matrix[column][row]);
        }
    }
    return flat;
}

class RecordedTexture final : public KRRhiTexture {
public:
    explicit RecordedTexture(std::shared_ptr<TextureRecord> record) : m_record(std::move(record)) {}
    ~RecordedTexture() override { m_record->alive = false; }
    const KRRhiTextureDesc& desc() const override { return m_record->desc; }
    void upload(int mip, int layer, const void* data, std::size_t bytes) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> copy = data ? std::vector<std::uint8_t>(begin, begin + bytes) : std::vector<std::uint8_t>(bytes);
        const int width = std::max(1, m_record->desc.width >> mip);
        const int height = std::max(1, m_record->desc.height >> mip);
        m_record->writes.push_back({mip, layer, 0, 0, width, height, copy});
        m_record->uploads[{mip, layer}] = std::move(copy);
    }
    void uploadRegion(int mip, int layer, int x, int y, int width, int height, const void* data, std::size_t bytes) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        m_record->writes.push_back({mip, layer, x, y, width, height, std::vector<std::uint8_t>(begin, begin + bytes)});
    }
    void generateMips() override { ++m_record->mipGenerations; }
    void setSampler(const KRRhiSamplerDesc& sampler) override { m_record->desc.sampler = sampler; }
    // A level as last uploaded whole; false when it never was or it does not fit.
    bool readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity) override
    {
        const auto found = m_record->uploads.find({mip, layer});
        if (found == m_record->uploads.end() || found->second.size() > capacity) {
            return false;
        }
        std::memcpy(destination, found->second.data(), found->second.size());
        return true;
    }

private:
    std::shared_ptr<TextureRecord> m_record;
};

class RecordedBuffer final : public KRRhiBuffer {
public:
    explicit RecordedBuffer(std::shared_ptr<BufferRecord> record) : m_record(std::move(record)) { m_record->buffer = this; }
    ~RecordedBuffer() override { m_record->buffer = nullptr; }
    const KRRhiBufferDesc& desc() const override { return m_record->desc; }
    void write(const void* data, std::size_t bytes) override { writeRange(0, data, bytes); }
    void writeRange(std::size_t offset, const void* data, std::size_t bytes) override
    {
        ++m_record->writes;
        std::vector<std::uint8_t>& stored = m_record->bytes;
        if (offset + bytes > stored.size()) {
            stored.resize(offset + bytes);
        }
        if (data && bytes > 0) {
            std::memcpy(stored.data() + offset, data, bytes);
        }
    }

private:
    std::shared_ptr<BufferRecord> m_record;
};

class RecordedPipeline final : public KRRhiPipeline {
public:
    explicit RecordedPipeline(const KRRhiPipelineDesc& desc) : m_desc(desc) {}
    const KRRhiPipelineDesc& desc() const override { return m_desc; }

private:
    KRRhiPipelineDesc m_desc;
};

class RecordedTopLevel final : public KRRhiTopLevelAS {
public:
    explicit RecordedTopLevel(unsigned capacity) : m_capacity(capacity) {}
    unsigned capacity() const override { return m_capacity; }

private:
    unsigned m_capacity;
};

class RecordedBottomLevel final : public KRRhiBottomLevelAS {};

int mostSamples(const KRRhiRenderTargetDesc& desc)
{
    int samples = desc.samples;
    for (int i = 0; i < desc.colorCount && i < KRRhiRenderTargetDesc::maxColor; ++i) {
        if (desc.color[static_cast<std::size_t>(i)].texture) {
            samples = std::max(samples, desc.color[static_cast<std::size_t>(i)].texture->desc().samples);
        }
    }
    if (desc.depth.texture) {
        samples = std::max(samples, desc.depth.texture->desc().samples);
    }
    return samples;
}

} // namespace

RecordingProgram::RecordingProgram() : serial(nextRecordingSerial()) {}

std::vector<float> RecordingProgram::last(std::string_view name) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->name == name && it->what != "texture") {
            return it->values;
        }
    }
    return {};
}

int RecordingProgram::count(std::string_view name) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& call) {
        return call.name == name && call.what != "texture";
    }));
}

KRRhiTexture* RecordingProgram::boundTexture(std::string_view name) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->name == name && it->what == "texture") {
            return it->texture;
        }
    }
    return nullptr;
}

std::vector<std::string> RecordingProgram::sharedSamplerUnits(std::size_t first) const
{
    std::map<std::string, int> unitOf;                  // integer last written under each name
    std::map<int, std::vector<std::string>> samplers;   // unit -> samplers bound on it
    for (std::size_t i = first; i < calls.size(); ++i) {
        const Call& call = calls[i];
        if (call.what == "int") unitOf[call.name] = static_cast<int>(call.values.front());
        const auto unit = unitOf.find(call.name);
        if (call.what != "texture" || unit == unitOf.end()) continue;
        std::vector<std::string>& names = samplers[unit->second];
        if (std::find(names.begin(), names.end(), call.name) == names.end()) names.push_back(call.name);
    }
    std::vector<std::string> shared;
    for (const auto& [unit, names] : samplers) {
        if (names.size() < 2) continue;
        std::string line = "unit " + std::to_string(unit) + ":";
        for (std::size_t n = 0; n < names.size(); ++n) line += (n ? ", " : " ") + names[n];
        shared.push_back(line);
    }
    return shared;
}

void RecordingProgram::setBool(std::string_view name, bool value) { record("bool", name, {value ? 1.0f : 0.0f}); }
void RecordingProgram::setInt(std::string_view name, int value) { record("int", name, {static_cast<float>(value)}); }
void RecordingProgram::setFloat(std::string_view name, float value) { record("float", name, {value}); }
void RecordingProgram::setVec2(std::string_view name, const glm::vec2& value) { record("vec2", name, flatten(&value, 1, 2)); }
void RecordingProgram::setVec3(std::string_view name, const glm::vec3& value) { record("vec3", name, flatten(&value, 1, 3)); }
void RecordingProgram::setUVec3(std::string_view name, const glm::uvec3& value) { record("uvec3", name, flatten(&value, 1, 3)); }
void RecordingProgram::setVec4(std::string_view name, const glm::vec4& value) { record("vec4", name, flatten(&value, 1, 4)); }
void RecordingProgram::setMat2(std::string_view name, const glm::mat2& value) { record("mat2", name, columns(value, 2)); }
void RecordingProgram::setMat3(std::string_view name, const glm::mat3& value) { record("mat3", name, columns(value, 3)); }
void RecordingProgram::setMat4(std::string_view name, const glm::mat4& value) { record("mat4", name, columns(value, 4)); }

void RecordingProgram::setIntArray(std::string_view name, const int* values, int count)
{
    record("int[]", name, std::vector<float>(values, values + std::max(count, 0)));
}

void RecordingProgram::setFloatArray(std::string_view name, const float* values, int count)
{
    record("float[]", name, std::vector<float>(values, values + std::max(count, 0)));
}

void RecordingProgram::setVec2Array(std::string_view name, const glm::vec2* values, int count)
{
    record("vec2[]", name, flatten(values, count, 2));
}

void RecordingProgram::setVec3Array(std::string_view name, const glm::vec3* values, int count)
{
    record("vec3[]", name, flatten(values, count, 3));
}

void RecordingProgram::setUVec3Array(std::string_view name, const glm::uvec3* values, int count)
{
    record("uvec3[]", name, flatten(values, count, 3));
}

void RecordingProgram::setVec4Array(std::string_view name, const glm::vec4* values, int count)
{
    record("vec4[]", name, flatten(values, count, 4));
}

void RecordingProgram::setUVec4Array(std::string_view name, const std::uint32_t* values, int count)
{
    record("uvec4[]", name, std::vector<float>(values, values + std::max(count, 0) * 4));
}

void RecordingProgram::bindTexture(std::string_view name, KRRhiTexture* texture)
{
    record("texture", name, {});
    calls.back().texture = texture;
}

void RecordingProgram::bindAccelerationStructure(std::string_view name, KRRhiTopLevelAS* structure)
{
    record("structure", name, {structure ? 1.0f : 0.0f});
}

void RecordingProgram::bindStorageBuffer(std::string_view name, KRRhiBuffer* buffer)
{
    record("storage", name, {buffer ? 1.0f : 0.0f});
}

void RecordingProgram::record(const char* what, std::string_view name, std::vector<float> values)
{
    calls.push_back({what, std::string(name), std::move(values), nullptr});
}

std::vector<float> TextureWrite::floats() const
{
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

// Records the commands; the pass, pipeline and buffers in force go into each draw.
class RecordingDevice::Commands final : public KRRhiCommandList {
public:
    explicit Commands(RecordingDevice& owner) : m_owner(owner) {}

    void beginPass(const KRRhiPassDesc& pass) override { m_owner.passes.push_back({pass, 0}); }
    void endPass() override {}
    KRRhiBoundTarget boundTarget() const override { return m_owner.bound; }
    void rebindTarget(const KRRhiBoundTarget& bound) override { m_owner.rebinds.push_back(bound); }
    void setViewport(int, int, int, int, float, float) override {}
    void setScissor(int x, int y, int width, int height) override { m_owner.scissors.push_back({x, y, width, height}); }
    void clearScissor() override { ++m_owner.scissorClears; }
    void setWireframe(bool) override {}
    void setPipeline(KRRhiPipeline& pipeline) override
    {
        ++m_owner.pipelineBinds;
        m_pending.pipeline = pipeline.desc();
        m_pending.vertexBuffers.clear();
    }
    void setVertexBuffer(int slot, KRRhiBuffer& buffer) override { m_pending.vertexBuffers[slot] = &buffer; }
    void setIndexBuffer(KRRhiBuffer& buffer, KRRhiIndexFormat) override { m_pending.indexBuffer = &buffer; }
    void draw(int vertexCount, int instanceCount, int firstVertex) override
    {
        Draw draw = m_pending;
        draw.vertexCount = vertexCount;
        draw.instanceCount = instanceCount;
        draw.first = firstVertex;
        record(draw);
    }
    void drawIndexed(int indexCount, int instanceCount, int firstIndex, int baseVertex) override
    {
        Draw draw = m_pending;
        draw.indexed = true;
        draw.indexCount = indexCount;
        draw.instanceCount = instanceCount;
        draw.first = firstIndex;
        draw.baseVertex = baseVertex;
        record(draw);
    }
    void beginOcclusionQuery(KRRhiOcclusionQuery&) override {}
    void endOcclusionQuery() override {}
    void beginElapsedQuery(KRRhiElapsedQuery& query) override
    {
        m_owner.elapsedBegun.push_back(static_cast<ScriptedElapsedQuery*>(&query));
    }
    void endElapsedQuery() override { ++m_owner.elapsedEnds; }
    void pushDebugGroup(const char*) override {}
    void popDebugGroup() override {}
    void resolve(KRRhiRenderTarget&, KRRhiRenderTarget&, bool, bool) override {}
    void grabCurrentTarget(KRRhiTexture&, int, int, int, int) override {}
    void buildTopLevel(KRRhiTopLevelAS&, const KRRhiInstance*, unsigned) override { ++m_owner.topLevelBuilds; }

private:
    void record(const Draw& draw)
    {
        m_owner.draws.push_back(draw);
        if (!m_owner.passes.empty()) {
            ++m_owner.passes.back().draws;
        }
    }

    RecordingDevice& m_owner;
    Draw m_pending;
};

RecordingDevice::RecordingDevice()
{
    capabilities = m_null.caps();
}

RecordingDevice::~RecordingDevice() = default;

std::shared_ptr<TextureRecord> RecordingDevice::last(std::string_view label) const
{
    for (auto it = textures.rbegin(); it != textures.rend(); ++it) {
        if ((*it)->label == label) {
            return *it;
        }
    }
    return nullptr;
}

const RecordingDevice::Draw* RecordingDevice::drawWith(std::string_view fragment) const
{
    for (const Draw& draw : draws) {
        const auto* program = dynamic_cast<const RecordingProgram*>(draw.pipeline.program);
        if (program != nullptr && program->desc.fragment.find(fragment) != std::string::npos) {
            return &draw;
        }
    }
    return nullptr;
}

int RecordingDevice::buffersLabelled(std::string_view label) const
{
    return static_cast<int>(std::count_if(buffers.begin(), buffers.end(),
                                          [&](const auto& buffer) { return buffer->label == label; }));
}

int RecordingDevice::bufferWrites() const
{
    int total = 0;
    for (const auto& buffer : buffers) {
        total += buffer->writes;
    }
    return total;
}

std::unique_ptr<KRRhiShaderProgram> RecordingDevice::createProgram(const KRRhiProgramDesc& desc)
{
    if (!refuseProgramsNaming.empty() && (desc.fragment + "\n" + desc.defines).find(refuseProgramsNaming) != std::string::npos) {
        throw std::runtime_error("Shader compilation failed: " + desc.fragment);
    }
    auto program = std::make_unique<RecordingProgram>();
    program->desc = desc;
    programs.push_back(program.get());
    return program;
}

std::unique_ptr<KRRhiTexture> RecordingDevice::createTexture(const KRRhiTextureDesc& desc, const char* label)
{
    auto record = std::make_shared<TextureRecord>();
    record->desc = desc;
    record->label = label ? label : "";
    textures.push_back(record);
    return std::make_unique<RecordedTexture>(std::move(record));
}

std::unique_ptr<KRRhiBuffer> RecordingDevice::createBuffer(const KRRhiBufferDesc& desc, const void* data, const char* label)
{
    auto record = std::make_shared<BufferRecord>();
    record->desc = desc;
    record->label = label ? label : "";
    const auto* begin = static_cast<const std::uint8_t*>(data);
    record->bytes = data ? std::vector<std::uint8_t>(begin, begin + desc.size) : std::vector<std::uint8_t>(desc.size);
    buffers.push_back(record);
    return std::make_unique<RecordedBuffer>(std::move(record));
}

KRRhiPipeline& RecordingDevice::pipeline(const KRRhiPipelineDesc& desc)
{
    // Every program this device meets is one of its own.
    const auto* program = static_cast<const RecordingProgram*>(desc.program);
    auto& slot = m_pipelines[KRRhiPipelineKey::compute(desc, program ? program->serial : 0).key];
    if (!slot) {
        slot = std::make_unique<RecordedPipeline>(desc);
    }
    return *slot;
}

std::unique_ptr<KRRhiRenderTarget> RecordingDevice::createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label)
{
    targets.push_back(desc);
    if (mostSamples(desc) > refuseSamplesAbove) {
        return nullptr;
    }
    return m_null.createRenderTarget(desc, label);
}

std::unique_ptr<KRRhiOcclusionQuery> RecordingDevice::createOcclusionQuery(const char* label)
{
    return m_null.createOcclusionQuery(label);
}

std::unique_ptr<KRRhiElapsedQuery> RecordingDevice::createElapsedQuery(const char*)
{
    auto query = std::make_unique<ScriptedElapsedQuery>();
    elapsedQueries.push_back(query.get());
    return query;
}

std::unique_ptr<KRRhiBottomLevelAS> RecordingDevice::createBottomLevelAS(const KRRhiGeometryDesc*, int, const char*)
{
    return capabilities.rayQueries ? std::make_unique<RecordedBottomLevel>() : nullptr;
}

std::unique_ptr<KRRhiTopLevelAS> RecordingDevice::createTopLevelAS(unsigned capacity, const char*)
{
    return capabilities.rayQueries ? std::make_unique<RecordedTopLevel>(capacity) : nullptr;
}

std::unique_ptr<KRRhiBottomLevelAS> RecordingDevice::createDynamicBottomLevelAS(const KRRhiGeometryDesc*, int, const char*)
{
    return capabilities.rayQueries ? std::make_unique<RecordedBottomLevel>() : nullptr;
}

KRRhiCommandList& RecordingDevice::cmd()
{
    if (!m_commands) {
        m_commands = std::make_unique<Commands>(*this);
    }
    return *m_commands;
}

} // namespace krtest
