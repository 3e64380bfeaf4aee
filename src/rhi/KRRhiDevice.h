// The render hardware interface: the device that makes every GPU object and the objects it makes.
// All of it is used from the main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "rhi/KRRhiTypes.h"

struct ImDrawData;

class KRRhiShaderProgram {
public:
    virtual ~KRRhiShaderProgram() = default;
    // Uniform setters by GLSL name; a name the program does not use is ignored.
    virtual void setBool(std::string_view name, bool value) = 0;
    virtual void setInt(std::string_view name, int value) = 0;
    virtual void setFloat(std::string_view name, float value) = 0;
    virtual void setVec2(std::string_view name, const glm::vec2& value) = 0;
    virtual void setVec3(std::string_view name, const glm::vec3& value) = 0;
    virtual void setUVec3(std::string_view name, const glm::uvec3& value) = 0;
    virtual void setVec4(std::string_view name, const glm::vec4& value) = 0;
    virtual void setMat2(std::string_view name, const glm::mat2& value) = 0;
    virtual void setMat3(std::string_view name, const glm::mat3& value) = 0;
    virtual void setMat4(std::string_view name, const glm::mat4& value) = 0;
    virtual void setIntArray(std::string_view name, const int* values, int count) = 0;
    virtual void setFloatArray(std::string_view name, const float* values, int count) = 0;
    virtual void setVec2Array(std::string_view name, const glm::vec2* values, int count) = 0;
    virtual void setVec3Array(std::string_view name, const glm::vec3* values, int count) = 0;
    virtual void setUVec3Array(std::string_view name, const glm::uvec3* values, int count) = 0;
    virtual void setVec4Array(std::string_view name, const glm::vec4* values, int count) = 0;
    // count elements of four unsigned integers each.
    virtual void setUVec4Array(std::string_view name, const std::uint32_t* values, int count) = 0;
    virtual bool hasUniform(std::string_view name) const = 0;
    virtual void bindTexture(std::string_view name, KRRhiTexture* texture) = 0;
    virtual void bindAccelerationStructure(std::string_view, class KRRhiTopLevelAS*) {}
    virtual void bindStorageBuffer(std::string_view, KRRhiBuffer*) {}
    // The back end's program handle (the OpenGL program name); 0 where there is none.
    virtual unsigned nativeProgram() const = 0;
};

class KRRhiTexture {
public:
    virtual ~KRRhiTexture() = default;
    virtual const KRRhiTextureDesc& desc() const = 0;
    // Replaces one whole level of one layer (array layer or cube face).
    virtual void upload(int mip, int layer, const void* data, std::size_t bytes) = 0;
    // Replaces a rectangle of one level of one layer; nothing when width or height is below 1.
    virtual void uploadRegion(int mip, int layer, int x, int y, int width, int height, const void* data, std::size_t bytes) = 0;
    virtual void generateMips() = 0;
    virtual void setSampler(const KRRhiSamplerDesc& sampler) = 0;
    // Reads one level as RGBA8; false when it cannot be read back or the capacity is too small.
    virtual bool readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity) = 0;
    // The handle ImGui draw commands carry for this texture.
    virtual void* imguiId() const { return const_cast<KRRhiTexture*>(this); }
};

class KRRhiBuffer {
public:
    virtual ~KRRhiBuffer() = default;
    virtual const KRRhiBufferDesc& desc() const = 0;
    // Replaces the whole contents; the size becomes bytes.
    virtual void write(const void* data, std::size_t bytes) = 0;
    // Overwrites bytes inside the current contents.
    virtual void writeRange(std::size_t offset, const void* data, std::size_t bytes) = 0;
};

class KRRhiPipeline {
public:
    virtual ~KRRhiPipeline() = default;
    virtual const KRRhiPipelineDesc& desc() const = 0;
};

class KRRhiRenderTarget {
public:
    virtual ~KRRhiRenderTarget() = default;
    virtual const KRRhiRenderTargetDesc& desc() const = 0;
    virtual int width() const = 0;  // resolved size in pixels
    virtual int height() const = 0;
};

class KRRhiOcclusionQuery {
public:
    virtual ~KRRhiOcclusionQuery() = default;
    virtual bool ready() const = 0;
    virtual std::uint64_t samplesPassed() const = 0;
};

class KRRhiElapsedQuery {
public:
    virtual ~KRRhiElapsedQuery() = default;
    virtual bool ready() const = 0;
    virtual std::uint64_t nanoseconds() const = 0;
};

class KRRhiTopLevelAS {
public:
    virtual ~KRRhiTopLevelAS() = default;
    virtual unsigned capacity() const = 0; // most instances it holds
};

class KRRhiBottomLevelAS {
public:
    virtual ~KRRhiBottomLevelAS() = default;
};

// Presents the window.
class KRRhiSwapchain {
public:
    virtual ~KRRhiSwapchain() = default;
    // An offscreen RGBA16F target that passes without a target draw into; false when it cannot be made.
    virtual bool enableComposition(int width, int height, int samples) = 0;
    virtual bool hasComposition() const = 0;
    virtual void resize(int width, int height) = 0;
    virtual void bindComposition() = 0;
    virtual void beginReadback() = 0;
    virtual void endReadback() = 0;
    // Copies the frame as RGBA8, width x height x 4 bytes.
    virtual bool readFrame(int width, int height, std::uint8_t* destination) = 0;
    virtual void present(float scale) = 0;
    virtual void setVSync(bool on) = 0;
};

class KRRhiCommandList {
public:
    virtual ~KRRhiCommandList() = default;
    virtual void beginPass(const KRRhiPassDesc& pass) = 0;
    virtual void endPass() = 0;
    virtual KRRhiBoundTarget boundTarget() const = 0;
    virtual void rebindTarget(const KRRhiBoundTarget& bound) = 0;
    virtual void setViewport(int x, int y, int width, int height, float minDepth, float maxDepth) = 0;
    // Origin at the bottom-left corner.
    virtual void setScissor(int x, int y, int width, int height) = 0;
    virtual void clearScissor() = 0;
    virtual void setWireframe(bool on) = 0;
    virtual void setPipeline(KRRhiPipeline& pipeline) = 0;
    virtual void setVertexBuffer(int slot, KRRhiBuffer& buffer) = 0;
    virtual void setIndexBuffer(KRRhiBuffer& buffer, KRRhiIndexFormat format) = 0;
    virtual void draw(int vertexCount, int instanceCount, int firstVertex) = 0;
    virtual void drawIndexed(int indexCount, int instanceCount, int firstIndex, int baseVertex) = 0;
    virtual void beginOcclusionQuery(KRRhiOcclusionQuery& query) = 0;
    virtual void endOcclusionQuery() = 0;
    virtual void beginElapsedQuery(KRRhiElapsedQuery& query) = 0;
    virtual void endElapsedQuery() = 0;
    virtual void pushDebugGroup(const char* name) = 0;
    virtual void popDebugGroup() = 0;
    // Copies colour and/or depth over the smaller of the two sizes, resolving multisampling.
    virtual void resolve(KRRhiRenderTarget& source, KRRhiRenderTarget& destination, bool colour, bool depth) = 0;
    virtual void grabCurrentTarget(KRRhiTexture& destination, int x, int y, int width, int height) = 0;
    virtual void buildTopLevel(KRRhiTopLevelAS&, const KRRhiInstance*, unsigned) {}
    virtual void buildBottomLevel(KRRhiBottomLevelAS&, const KRRhiGeometryDesc*, int) {}
};

// The ImGui renderer bound to the window's platform layer.
class KRRhiImGui {
public:
    struct PlatformLayer {
        std::function<void()> newFrame; // display size and input for the coming frame
        std::function<void()> shutdown;
    };

    virtual ~KRRhiImGui() = default;
    virtual void newFrame() = 0;
    virtual void render(ImDrawData* drawData) = 0;
    void setPlatformLayer(PlatformLayer layer);

    std::function<void()> frameHook; // run after the platform layer's newFrame each frame
    PlatformLayer platform;
};

class KRRhiDevice {
public:
    virtual ~KRRhiDevice() = default;
    virtual KRRhiBackend backend() const = 0;
    virtual const KRRhiCaps& caps() const = 0;
    virtual KRRhiSwapchain& swapchain() = 0;
    virtual std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) = 0;
    virtual std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) = 0;
    virtual std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* initialData, const char* label) = 0;
    // Made on the first request for a description and cached by a hash of it.
    virtual KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) = 0;
    virtual std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) = 0;
    virtual std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* label) = 0;
    virtual std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* label) = 0;
    // Null: the back end cannot trace rays.
    virtual std::unique_ptr<KRRhiBottomLevelAS> createBottomLevelAS(const KRRhiGeometryDesc*, int, const char*) { return nullptr; }
    virtual std::unique_ptr<KRRhiTopLevelAS> createTopLevelAS(unsigned, const char*) { return nullptr; }
    virtual std::unique_ptr<KRRhiBottomLevelAS> createDynamicBottomLevelAS(const KRRhiGeometryDesc*, int, const char*) { return nullptr; }
    virtual KRRhiCommandList& cmd() = 0;
    virtual KRRhiFullscreenQuad& fullscreenQuad() = 0;
    virtual void waitIdle() {}
    virtual void makeCurrent() {}
    virtual std::unique_ptr<KRRhiImGui> createImGui() = 0;
    virtual void reportErrors(const char*) {}
};
