// The Metal objects the Metal back end calls, as plain C++ interfaces: the system, device, queue,
// command buffers and their encoders, resources, state objects, libraries, drawables and the capture
// manager. No platform header is needed; a binding to the platform's Metal implements these, and the
// back end runs on whatever implementation is installed (KRMetalBackend). Objects are shared: the
// back end and the command buffers that use an object keep it alive. Enumerations carry Metal's own
// numbers, so log lines and cache keys read as on the platform.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CAMetalLayer;
class KRMtlAccelerationStructure;
class KRMtlDevice;

enum class KRMtlPixelFormat : std::uint32_t {
    Invalid = 0,
    R8Unorm = 10,
    R16Float = 25,
    RG8Unorm = 30,
    R32Uint = 53,
    R32Sint = 54,
    R32Float = 55,
    RG16Float = 65,
    RGBA8Unorm = 70,
    RGBA8Unorm_sRGB = 71,
    RGBA8Uint = 73,
    RGBA8Sint = 74,
    BGRA8Unorm = 80,
    RGBA16Float = 115,
    RGBA32Float = 125,
    BC1_RGBA = 130,
    BC1_RGBA_sRGB = 131,
    BC3_RGBA = 134,
    BC3_RGBA_sRGB = 135,
    BC4_RUnorm = 140,
    BC5_RGUnorm = 142,
    Depth32Float = 252,
    Stencil8 = 253,
    Depth32Float_Stencil8 = 260,
};

enum class KRMtlTextureType : std::uint32_t {
    Type2D = 2, Type2DArray = 3, Type2DMultisample = 4, TypeCube = 5, TypeCubeArray = 6, Type3D = 7,
    Type2DMultisampleArray = 8,
};

enum class KRMtlStorageMode : std::uint32_t { Shared = 0, Managed = 1, Private = 2, Memoryless = 3 };

enum KRMtlTextureUsage : std::uint32_t { KRMtlUsageShaderRead = 1, KRMtlUsageShaderWrite = 2, KRMtlUsageRenderTarget = 4 };

enum class KRMtlLoadAction : std::uint32_t { DontCare = 0, Load = 1, Clear = 2 };
enum class KRMtlStoreAction : std::uint32_t { DontCare = 0, Store = 1, MultisampleResolve = 2, StoreAndMultisampleResolve = 3, Unknown = 4 };

enum class KRMtlCompareFunction : std::uint32_t { Never = 0, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class KRMtlSamplerFilter : std::uint32_t { Nearest = 0, Linear = 1 };
enum class KRMtlMipFilter : std::uint32_t { NotMipmapped = 0, Nearest = 1, Linear = 2 };
enum class KRMtlAddressMode : std::uint32_t { ClampToEdge = 0, MirrorClampToEdge = 1, Repeat = 2, MirrorRepeat = 3, ClampToZero = 4, ClampToBorderColor = 5 };
enum class KRMtlBorderColor : std::uint32_t { TransparentBlack = 0, OpaqueBlack = 1, OpaqueWhite = 2 };

enum class KRMtlCommandBufferStatus : std::uint32_t { NotEnqueued = 0, Enqueued, Committed, Scheduled, Completed, Error };
enum class KRMtlEncoderErrorState : std::uint32_t { Unknown = 0, Completed = 1, Affected = 2, Pending = 3, Faulted = 4 };

struct KRMtlOrigin {
    int x = 0;
    int y = 0;
    int z = 0;
};

struct KRMtlSize {
    int width = 1;
    int height = 1;
    int depth = 1;
};

// What an error object tells: its description and, for a failed command buffer asked for encoder
// execution status, the state of each of its encoders.
struct KRMtlError {
    struct EncoderInfo {
        std::string label;
        KRMtlEncoderErrorState state = KRMtlEncoderErrorState::Unknown;
    };
    std::string description; // empty when the platform gave none
    std::vector<EncoderInfo> encoders;
};

struct KRMtlBufferOptions {
    KRMtlStorageMode storage = KRMtlStorageMode::Shared;
    bool writeCombined = false; // CPU cache mode for memory the CPU only writes
};

struct KRMtlTextureDescriptor {
    KRMtlTextureType type = KRMtlTextureType::Type2D;
    KRMtlPixelFormat pixelFormat = KRMtlPixelFormat::RGBA8Unorm;
    int width = 1;
    int height = 1;
    int depth = 1;
    int arrayLength = 1;
    int mipmapLevelCount = 1;
    int sampleCount = 1;
    KRMtlStorageMode storage = KRMtlStorageMode::Private;
    std::uint32_t usage = KRMtlUsageShaderRead; // KRMtlTextureUsage bits
};

struct KRMtlSamplerDescriptor {
    KRMtlSamplerFilter minFilter = KRMtlSamplerFilter::Nearest;
    KRMtlSamplerFilter magFilter = KRMtlSamplerFilter::Nearest;
    KRMtlMipFilter mipFilter = KRMtlMipFilter::NotMipmapped;
    KRMtlAddressMode sAddress = KRMtlAddressMode::ClampToEdge;
    KRMtlAddressMode tAddress = KRMtlAddressMode::ClampToEdge;
    KRMtlAddressMode rAddress = KRMtlAddressMode::ClampToEdge;
    KRMtlBorderColor borderColor = KRMtlBorderColor::TransparentBlack;
    int maxAnisotropy = 1;
    std::optional<KRMtlCompareFunction> compare;
    std::optional<float> lodMaxClamp; // none: the texture's last level
    bool supportArgumentBuffers = false;
};

struct KRMtlDepthStencilDescriptor {
    KRMtlCompareFunction depthCompare = KRMtlCompareFunction::Always;
    bool depthWrite = false;
};

class KRMtlObject {
public:
    virtual ~KRMtlObject() = default;
    virtual void setLabel(const std::string& label) = 0;
};

// What an encoder can declare as used by its shaders (Metal's resources).
class KRMtlResource : public KRMtlObject {};

enum KRMtlResourceUsage : std::uint32_t { KRMtlResourceRead = 1, KRMtlResourceWrite = 2 };
enum KRMtlRenderStages : std::uint32_t { KRMtlRenderStageVertex = 1, KRMtlRenderStageFragment = 2 };

class KRMtlBuffer : public KRMtlResource {
public:
    virtual void* contents() = 0; // the CPU address of shared storage
    virtual std::size_t length() const = 0;
};

class KRMtlTexture : public KRMtlResource {
public:
    virtual KRMtlPixelFormat pixelFormat() const = 0;
    virtual KRMtlTextureType textureType() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int sampleCount() const = 0;
    // Writes a region of a shared texture from CPU memory.
    virtual void replaceRegion(KRMtlOrigin origin, KRMtlSize size, int level, int slice, const void* bytes,
                               std::size_t bytesPerRow, std::size_t bytesPerImage) = 0;
};

class KRMtlSamplerState : public KRMtlObject {};
class KRMtlDepthStencilState : public KRMtlObject {};
class KRMtlRenderPipelineState : public KRMtlObject {};

class KRMtlDrawable : public KRMtlObject {
public:
    virtual std::shared_ptr<KRMtlTexture> texture() = 0;
};

// The layer a window shows: the device draws its frames into the layer's drawables.
class KRMtlLayer : public KRMtlObject {
public:
    virtual void setDevice(const std::shared_ptr<KRMtlDevice>& device) = 0;
    virtual void setPixelFormat(KRMtlPixelFormat format) = 0;
    virtual KRMtlPixelFormat pixelFormat() const = 0;
    virtual void setFramebufferOnly(bool on) = 0;
    // A colour space by its platform name ("kCGColorSpaceSRGB", "kCGColorSpaceExtendedSRGB").
    virtual void setColourSpace(const std::string& name) = 0;
    virtual void setOpaque(bool on) = 0;
    // The two ways of opting in to extended dynamic range; false when the layer (or the system)
    // does not know that way.
    virtual bool preferHighDynamicRange() = 0;
    virtual bool wantExtendedDynamicRangeContent() = 0;
    virtual void setDrawableSize(int width, int height) = 0;
    virtual void setMaximumDrawableCount(int count) = 0;
    virtual void setDisplaySyncEnabled(bool on) = 0;
    // Null when no drawable is available.
    virtual std::shared_ptr<KRMtlDrawable> nextDrawable() = 0;
};

// Writes the resources of one argument buffer of a function into a region of a buffer.
class KRMtlArgumentEncoder : public KRMtlObject {
public:
    virtual std::size_t encodedLength() const = 0;
    virtual std::size_t alignment() const = 0;
    virtual void setArgumentBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset) = 0;
    virtual void setTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) = 0;
    virtual void setSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) = 0;
};

class KRMtlFunction : public KRMtlObject {
public:
    // The encoder of the argument buffer the function reads at the buffer index.
    virtual std::shared_ptr<KRMtlArgumentEncoder> newArgumentEncoder(int bufferIndex) = 0;
};

class KRMtlLibrary : public KRMtlObject {
public:
    // Null when the library has no function of that name.
    virtual std::shared_ptr<KRMtlFunction> newFunction(const std::string& name) = 0;
};

enum class KRMtlVertexFormat : std::uint32_t {
    Invalid = 0, UChar4Normalized = 9, Float = 28, Float2 = 29, Float3 = 30, Float4 = 31, Int = 32, Int4 = 35,
    UInt = 36, UInt2 = 37, UInt4 = 39,
};

// Vertex descriptors use the first three; stage-input descriptors of compute kernels step by thread
// position instead of by vertex and instance.
enum class KRMtlVertexStepFunction : std::uint32_t {
    Constant = 0, PerVertex = 1, PerInstance = 2, ThreadPositionInGridX = 5, ThreadPositionInGridY = 6, ThreadPositionInGridXIndexed = 7,
};

// Where each shader input location reads from, and how each vertex buffer slot steps.
struct KRMtlVertexDescriptor {
    struct Attribute {
        std::uint32_t location = 0;
        KRMtlVertexFormat format = KRMtlVertexFormat::Invalid;
        std::uint64_t offset = 0;
        std::uint64_t bufferIndex = 0;
    };
    struct Layout {
        std::uint64_t bufferIndex = 0;
        std::uint64_t stride = 0;
        KRMtlVertexStepFunction step = KRMtlVertexStepFunction::PerVertex;
        std::uint64_t stepRate = 1;
    };
    std::vector<Attribute> attributes;
    std::vector<Layout> layouts;
};

enum class KRMtlBlendFactor : std::uint32_t {
    Zero = 0, One, SourceColor, OneMinusSourceColor, SourceAlpha, OneMinusSourceAlpha, DestinationColor,
    OneMinusDestinationColor, DestinationAlpha, OneMinusDestinationAlpha, SourceAlphaSaturated,
};
enum class KRMtlBlendOperation : std::uint32_t { Add = 0, Subtract, ReverseSubtract, Min, Max };
enum KRMtlColourWriteMask : std::uint8_t { KRMtlWriteAlpha = 1, KRMtlWriteBlue = 2, KRMtlWriteGreen = 4, KRMtlWriteRed = 8 };

struct KRMtlBlendState {
    bool enabled = false;
    KRMtlBlendFactor sourceRGB = KRMtlBlendFactor::One;
    KRMtlBlendFactor destinationRGB = KRMtlBlendFactor::Zero;
    KRMtlBlendFactor sourceAlpha = KRMtlBlendFactor::One;
    KRMtlBlendFactor destinationAlpha = KRMtlBlendFactor::Zero;
    KRMtlBlendOperation rgbOperation = KRMtlBlendOperation::Add;
    KRMtlBlendOperation alphaOperation = KRMtlBlendOperation::Add;
    std::uint8_t writeMask = KRMtlWriteRed | KRMtlWriteGreen | KRMtlWriteBlue | KRMtlWriteAlpha; // KRMtlColourWriteMask bits
};

enum class KRMtlIndexType : std::uint32_t { UInt16 = 0, UInt32 = 1 };
enum class KRMtlCullMode : std::uint32_t { None = 0, Front = 1, Back = 2 };
enum class KRMtlWinding : std::uint32_t { Clockwise = 0, CounterClockwise = 1 };
enum class KRMtlTriangleFillMode : std::uint32_t { Fill = 0, Lines = 1 };

// What a compute kernel reads through [[stage_in]]: a vertex descriptor and, for indexed kernels, the
// index type and the buffer index of the indices.
struct KRMtlStageInputDescriptor : KRMtlVertexDescriptor {
    std::optional<KRMtlIndexType> indexType;
    int indexBufferIndex = 0;
};

enum class KRMtlTessellationPartition : std::uint32_t { Pow2 = 0, Integer = 1, FractionalOdd = 2, FractionalEven = 3 };

struct KRMtlTessellation {
    KRMtlTessellationPartition partition = KRMtlTessellationPartition::Integer;
    KRMtlWinding outputWinding = KRMtlWinding::CounterClockwise;
    int maxFactor = 64; // factors are half floats, one record per patch, no control-point index
};

struct KRMtlRenderPipelineDescriptor {
    std::shared_ptr<KRMtlFunction> vertexFunction;
    std::shared_ptr<KRMtlFunction> fragmentFunction;
    std::array<KRMtlPixelFormat, 8> colorFormats{};
    std::array<KRMtlBlendState, 8> blend{}; // per colour attachment
    KRMtlPixelFormat depthFormat = KRMtlPixelFormat::Invalid;
    KRMtlPixelFormat stencilFormat = KRMtlPixelFormat::Invalid;
    int rasterSampleCount = 1;
    bool alphaToCoverage = false;
    bool pointTopology = false; // the input primitive topology class
    std::optional<KRMtlVertexDescriptor> vertexDescriptor;
    std::optional<KRMtlTessellation> tessellation; // a post-tessellation vertex function draws patches
    std::string label;
};

class KRMtlComputePipelineState : public KRMtlObject {
public:
    virtual int threadExecutionWidth() const = 0;
};

struct KRMtlComputePipelineDescriptor {
    std::shared_ptr<KRMtlFunction> function;
    std::optional<KRMtlStageInputDescriptor> stageInput;
    std::string label;
};

// The buffer arguments of a compute kernel: index and byte size of one record.
struct KRMtlComputeReflection {
    struct Buffer {
        int index = 0;
        std::size_t dataSize = 0;
    };
    std::vector<Buffer> buffers;
};

struct KRMtlRenderPassAttachment {
    std::shared_ptr<KRMtlTexture> texture;
    int level = 0;
    int slice = 0;
    int depthPlane = 0;
    KRMtlLoadAction loadAction = KRMtlLoadAction::DontCare;
    KRMtlStoreAction storeAction = KRMtlStoreAction::Store;
    std::shared_ptr<KRMtlTexture> resolveTexture; // for the resolving store actions
    int resolveLevel = 0;
    int resolveSlice = 0;
};

struct KRMtlRenderPassDescriptor {
    struct Colour : KRMtlRenderPassAttachment {
        std::array<double, 4> clearColour{0.0, 0.0, 0.0, 1.0};
    };
    struct Depth : KRMtlRenderPassAttachment {
        double clearDepth = 1.0;
        bool resolveTakesSample0 = false; // the depth resolve filter
    };
    struct Stencil : KRMtlRenderPassAttachment {
        std::uint32_t clearStencil = 0;
    };
    std::array<Colour, 8> colour{};
    Depth depth;
    Stencil stencil;
    std::shared_ptr<KRMtlBuffer> visibilityResultBuffer;
};

class KRMtlCommandEncoder : public KRMtlObject {
public:
    virtual void endEncoding() = 0;
};

class KRMtlBlitCommandEncoder : public KRMtlCommandEncoder {
public:
    struct BufferRegion {
        std::shared_ptr<KRMtlBuffer> buffer;
        std::size_t offset = 0;
        std::size_t bytesPerRow = 0;
        std::size_t bytesPerImage = 0;
    };
    struct TextureRegion {
        std::shared_ptr<KRMtlTexture> texture;
        int slice = 0;
        int level = 0;
        KRMtlOrigin origin;
        KRMtlSize size;
        bool depthPlaneOnly = false; // of a depth-and-stencil format
    };
    virtual void copyBufferToTexture(const BufferRegion& source, const TextureRegion& destination) = 0;
    virtual void copyTextureToBuffer(const TextureRegion& source, const BufferRegion& destination) = 0;
    // The source region's size, to the destination's origin.
    virtual void copyTextureToTexture(const TextureRegion& source, const TextureRegion& destination) = 0;
    virtual void generateMipmaps(const std::shared_ptr<KRMtlTexture>& texture) = 0;
};

enum class KRMtlVisibilityResultMode : std::uint32_t { Disabled = 0, Boolean = 1, Counting = 2 };

enum class KRMtlPrimitiveType : std::uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };

struct KRMtlViewport {
    double originX = 0.0;
    double originY = 0.0;
    double width = 0.0;
    double height = 0.0;
    double znear = 0.0;
    double zfar = 1.0;
};

struct KRMtlScissorRect {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

class KRMtlRenderCommandEncoder : public KRMtlCommandEncoder {
public:
    virtual void setViewport(const KRMtlViewport& viewport) = 0;
    virtual void setScissorRect(const KRMtlScissorRect& rect) = 0;
    // Counts samples that pass into the pass's visibility result buffer at the offset.
    virtual void setVisibilityResultMode(KRMtlVisibilityResultMode mode, std::size_t offset) = 0;
    // Store actions decided when the encoder ends, for attachments whose descriptor left them unknown.
    virtual void setColourStoreAction(KRMtlStoreAction action, int index) = 0;
    virtual void setDepthStoreAction(KRMtlStoreAction action) = 0;
    virtual void setStencilStoreAction(KRMtlStoreAction action) = 0;
    virtual void setRenderPipelineState(const std::shared_ptr<KRMtlRenderPipelineState>& state) = 0;
    virtual void setDepthStencilState(const std::shared_ptr<KRMtlDepthStencilState>& state) = 0;
    virtual void setCullMode(KRMtlCullMode mode) = 0;
    virtual void setFrontFacingWinding(KRMtlWinding winding) = 0;
    virtual void setDepthBias(float bias, float slopeScale, float clamp) = 0;
    virtual void setTriangleFillMode(KRMtlTriangleFillMode mode) = 0;
    virtual void setVertexBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, int index) = 0;
    virtual void setVertexBufferOffset(std::size_t offset, int index) = 0;
    virtual void setFragmentBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, int index) = 0;
    virtual void setFragmentBufferOffset(std::size_t offset, int index) = 0;
    virtual void setVertexTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) = 0;
    virtual void setFragmentTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) = 0;
    virtual void setVertexSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) = 0;
    virtual void setFragmentSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) = 0;
    virtual void setFragmentAccelerationStructure(const std::shared_ptr<KRMtlAccelerationStructure>& structure, int bufferIndex) = 0;
    // Declares resources the stages reach indirectly (through an argument buffer or a scene).
    virtual void useResource(const std::shared_ptr<KRMtlResource>& resource, std::uint32_t usage, std::uint32_t stages) = 0;
    virtual void useResources(const std::vector<std::shared_ptr<KRMtlResource>>& resources, std::uint32_t usage, std::uint32_t stages) = 0;
    // The bytes are copied.
    virtual void setFragmentBytes(const void* bytes, std::size_t length, int index) = 0;
    virtual void drawPrimitives(KRMtlPrimitiveType type, int vertexStart, int vertexCount, int instanceCount) = 0;
    virtual void setTessellationFactorBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, std::size_t instanceStride) = 0;
    // Patches without a patch index buffer.
    virtual void drawPatches(int controlPoints, int patchStart, int patchCount, int instanceCount, int baseInstance) = 0;
    virtual void drawIndexedPrimitives(KRMtlPrimitiveType type, int indexCount, KRMtlIndexType indexType,
                                       const std::shared_ptr<KRMtlBuffer>& indexBuffer, std::size_t indexBufferOffset, int instanceCount,
                                       int baseVertex, int baseInstance) = 0;
};

class KRMtlComputeCommandEncoder : public KRMtlCommandEncoder {
public:
    virtual void setComputePipelineState(const std::shared_ptr<KRMtlComputePipelineState>& state) = 0;
    virtual void setBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, int index) = 0;
    virtual void setTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) = 0;
    virtual void setSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) = 0;
    virtual void setStageInRegion(KRMtlOrigin origin, KRMtlSize size) = 0;
    virtual void dispatchThreads(KRMtlSize grid, KRMtlSize threadsPerThreadgroup) = 0;
};

class KRMtlAccelerationStructure : public KRMtlResource {
public:
    virtual std::size_t size() const = 0;
};

// Triangles whose vertices start with three 32-bit floats.
struct KRMtlTriangleGeometry {
    std::shared_ptr<KRMtlBuffer> vertexBuffer;
    std::size_t vertexOffset = 0;
    std::size_t vertexStride = 0;
    std::shared_ptr<KRMtlBuffer> indexBuffer; // null for unindexed triangles
    std::size_t indexOffset = 0;
    bool index32 = false;
    int triangleCount = 0;
    bool opaque = true;
};

struct KRMtlPrimitiveStructureDescriptor {
    std::vector<KRMtlTriangleGeometry> geometries;
    bool preferFastBuild = false;
};

// Instances read from user-ID instance descriptors of 68 bytes each.
struct KRMtlInstanceStructureDescriptor {
    std::vector<std::shared_ptr<KRMtlAccelerationStructure>> instancedStructures;
    int instanceCount = 0;
    std::shared_ptr<KRMtlBuffer> descriptorBuffer;
    std::size_t descriptorOffset = 0;
    std::size_t descriptorStride = 68;
};

struct KRMtlStructureSizes {
    std::size_t structure = 0;
    std::size_t buildScratch = 0;
};

class KRMtlAccelerationStructureCommandEncoder : public KRMtlCommandEncoder {
public:
    virtual void build(const std::shared_ptr<KRMtlAccelerationStructure>& structure, const KRMtlPrimitiveStructureDescriptor& descriptor,
                       const std::shared_ptr<KRMtlBuffer>& scratch, std::size_t scratchOffset) = 0;
    virtual void build(const std::shared_ptr<KRMtlAccelerationStructure>& structure, const KRMtlInstanceStructureDescriptor& descriptor,
                       const std::shared_ptr<KRMtlBuffer>& scratch, std::size_t scratchOffset) = 0;
};

class KRMtlCommandBuffer : public KRMtlObject {
public:
    // Runs on a thread of the implementation once the GPU is done with the command buffer.
    using CompletedHandler = std::function<void(KRMtlCommandBuffer&)>;
    virtual std::shared_ptr<KRMtlBlitCommandEncoder> blitCommandEncoder() = 0;
    virtual std::shared_ptr<KRMtlRenderCommandEncoder> renderCommandEncoder(const KRMtlRenderPassDescriptor& pass) = 0;
    virtual std::shared_ptr<KRMtlAccelerationStructureCommandEncoder> accelerationStructureCommandEncoder() = 0;
    virtual std::shared_ptr<KRMtlComputeCommandEncoder> computeCommandEncoder() = 0;
    virtual void addCompletedHandler(CompletedHandler handler) = 0;
    virtual void presentDrawable(const std::shared_ptr<KRMtlDrawable>& drawable) = 0;
    virtual void commit() = 0;
    virtual KRMtlCommandBufferStatus status() const = 0;
    virtual KRMtlError error() const = 0;
};

class KRMtlCommandQueue : public KRMtlObject {
public:
    // encoderExecutionStatus asks failed command buffers to report the state of each encoder.
    virtual std::shared_ptr<KRMtlCommandBuffer> commandBuffer(bool encoderExecutionStatus) = 0;
};

class KRMtlDevice : public KRMtlObject {
public:
    virtual std::string name() const = 0;
    virtual bool supportsFamilyApple7() const = 0;
    virtual bool supportsRaytracing() const = 0;
    // None when the device does not answer the question.
    virtual std::optional<bool> supportsRaytracingFromRender() const = 0;
    virtual bool argumentBuffersTier2() const = 0;
    virtual bool supportsBCTextureCompression() const = 0;
    virtual bool supportsTextureSampleCount(int samples) const = 0;
    virtual std::optional<bool> supports32BitFloatFiltering() const = 0;

    virtual std::shared_ptr<KRMtlCommandQueue> newCommandQueue() = 0;
    virtual std::shared_ptr<KRMtlBuffer> newBuffer(std::size_t length, KRMtlBufferOptions options) = 0;
    virtual std::shared_ptr<KRMtlTexture> newTexture(const KRMtlTextureDescriptor& descriptor) = 0;
    virtual std::shared_ptr<KRMtlSamplerState> newSamplerState(const KRMtlSamplerDescriptor& descriptor) = 0;
    virtual std::shared_ptr<KRMtlDepthStencilState> newDepthStencilState(const KRMtlDepthStencilDescriptor& descriptor) = 0;
    // The bytes stay the caller's and must outlive the library (no copy is made).
    virtual std::shared_ptr<KRMtlLibrary> newLibrary(const std::uint8_t* bytes, std::size_t size, KRMtlError& error) = 0;
    virtual std::shared_ptr<KRMtlRenderPipelineState> newRenderPipelineState(const KRMtlRenderPipelineDescriptor& descriptor,
                                                                             KRMtlError& error) = 0;
    // The reflection is filled in with the kernel's buffer arguments.
    virtual std::shared_ptr<KRMtlComputePipelineState> newComputePipelineState(const KRMtlComputePipelineDescriptor& descriptor,
                                                                               KRMtlComputeReflection& reflection, KRMtlError& error) = 0;
    virtual KRMtlStructureSizes accelerationStructureSizes(const KRMtlPrimitiveStructureDescriptor& descriptor) = 0;
    virtual KRMtlStructureSizes accelerationStructureSizes(const KRMtlInstanceStructureDescriptor& descriptor) = 0;
    virtual std::shared_ptr<KRMtlAccelerationStructure> newAccelerationStructure(std::size_t size) = 0;
};

class KRMtlCaptureManager {
public:
    virtual ~KRMtlCaptureManager() = default;
    virtual bool supportsGpuTraceDocument() const = 0;
    virtual bool startCapture(KRMtlDevice& device, const std::string& path, KRMtlError& error) = 0;
    virtual void stopCapture() = 0;
};

class KRMtlSystem {
public:
    virtual ~KRMtlSystem() = default;
    virtual int operatingSystemMajorVersion() const = 0;
    // Null when the machine has no Metal device.
    virtual std::shared_ptr<KRMtlDevice> defaultDevice() = 0;
    virtual KRMtlCaptureManager& captureManager() = 0;
    // The layer behind a surface's layer handle; null for none.
    virtual std::shared_ptr<KRMtlLayer> layer(CAMetalLayer* handle) = 0;
};
