// The plain records, enumerations and formats passed through the render hardware interface.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>

struct GLFWwindow;
struct CAMetalLayer;
class KRRhiTexture;
class KRRhiBuffer;
class KRRhiRenderTarget;
class KRRhiShaderProgram;
class KRRhiBottomLevelAS;

enum class KRRhiBackend : std::int32_t { opengl = 0, d3d12 = 1, metal = 2, null = 3, d3d11 = 4 };

// Pixel format of textures and render targets; the bytes per unit are KRRhiFormatBytesPerUnit.
enum class KRRhiFormat : std::int32_t {
    None = 0,
    R8, RG8, RGB8, RGBA8, RGBA8UI, SRGB8, SRGB8A8,
    R16F, RG16F, RGBA16F, R32F, RGB32F, RGBA32F,
    Depth24, Depth24Stencil8, Depth32F,
    BC1, BC1SRGB, BC3, BC3SRGB, BC4, BC5,
};

enum class KRRhiIndexFormat : std::int32_t { UInt16 = 0, UInt32 = 1 };

enum class KRRhiVertexFormat : std::int32_t { Float = 0, Float2, Float3, Float4, Int, UInt, UInt2, UByte4Norm };

// Depth and sampler comparison; a value outside 0..7 is treated as less.
enum class KRRhiCompare : std::int32_t { Never = 0, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

// A value above 10 is treated as one.
enum class KRRhiBlendFactor : std::int32_t {
    Zero = 0, One, SrcColor, OneMinusSrcColor, DstColor, OneMinusDstColor,
    SrcAlpha, OneMinusSrcAlpha, DstAlpha, OneMinusDstAlpha, SrcAlphaSaturate,
};

// Any value outside 1..4 is treated as add.
enum class KRRhiBlendOp : std::int32_t { Add = 0, Subtract, ReverseSubtract, Min, Max };

// A value above 5 draws triangles; patches have three control points.
enum class KRRhiTopology : std::int32_t { Points = 0, Lines, LineStrip, Triangles, TriangleStrip, Patches };

// The native window handed to the device by the platform window.
struct KRRhiSurface {
    GLFWwindow* window = nullptr;       // null when there is none
    CAMetalLayer* metalLayer = nullptr; // only for a window opened for the metal back end
    int width = 0;                      // framebuffer size in pixels when the surface was made
    int height = 0;
};

struct KRRhiDeviceDesc {
    KRRhiBackend backend = KRRhiBackend::opengl;
    KRRhiSurface surface;
    bool hdr = false;          // extended-dynamic-range output wanted
    bool noStateCache = false; // OpenGL: re-apply texture units and fixed-function state instead of skipping unchanged ones
    bool debug = false;        // back-end validation and debug labels wanted
};

struct KRRhiCaps {
    bool tessellation = false;
    int maxTessLevel = 0;
    int maxSamples = 1;          // at least 1
    int maxTextureSize = 4096;   // texels along one edge
    bool bcTextures = false;     // BC1, BC1SRGB, BC3, BC3SRGB can be sampled
    bool rgtcTextures = false;   // BC4 and BC5 can be sampled
    bool rayQueries = false;
    bool rayQueriesMultisampled = false;
    std::string renderer;
    std::string vendor;
    std::string version;
};

// What the OpenGL driver probe found; empty when no context could be made.
struct KRRhiDriverReport {
    int major = 0;
    int minor = 0;
    bool core = false; // made with a core-profile request
    std::string version;
    std::string renderer;
    std::string vendor;
};

struct KRRhiSamplerDesc {
    int minFilter = 1;   // 0 nearest, 1 linear
    int magFilter = 1;
    int mipFilter = 0;   // 0 none, 1 nearest mip, 2 linear between mips
    int wrapS = 1;       // 0 repeat, 1 clamp to edge, 2 mirrored repeat, 3 clamp to border
    int wrapT = 1;
    int wrapR = 0;
    int borderColor = 0; // 0 transparent black, 1 opaque black, 2 opaque white
    float maxAnisotropy = 1.0f;
    bool compare = false; // depth comparison, less or equal
    int maxLevel = -1;    // negative: the last level when there are two or more
};

enum KRRhiTextureKind : int { KRRhiTexture2D = 0, KRRhiTexture2DArray = 1, KRRhiTextureCube = 2, KRRhiTexture3D = 3 };
enum KRRhiTextureUsage : int { KRRhiUsageSampled = 1, KRRhiUsageColor = 2, KRRhiUsageDepth = 4, KRRhiUsagePresent = 8 };

struct KRRhiTextureDesc {
    int kind = KRRhiTexture2D;      // KRRhiTextureKind; 2D is multisampled when samples is 2 or more
    KRRhiFormat format = KRRhiFormat::RGBA8;
    int width = 1;
    int height = 1;
    int depth = 1;      // 3D depth or array layer count
    int mipLevels = 1;  // 0: the full chain down to 1x1
    int samples = 1;
    int usage = KRRhiUsageSampled; // KRRhiTextureUsage bits
    KRRhiSamplerDesc sampler;
};

enum KRRhiBufferKind : int { KRRhiVertexData = 0, KRRhiIndexData = 1 };
enum KRRhiBufferUsage : int { KRRhiBufferStatic = 0, KRRhiBufferDynamic = 1 };

struct KRRhiBufferDesc {
    int kind = KRRhiVertexData;
    int usage = KRRhiBufferStatic; // 1 dynamic, anything else static
    std::uint64_t size = 0;        // bytes
};

enum KRRhiVertexStep : int { KRRhiPerVertex = 0, KRRhiPerInstance = 1, KRRhiConstant = 2 };

struct KRRhiVertexBufferLayout {
    int stride = 0;          // bytes between elements
    int step = KRRhiPerVertex;
};

struct KRRhiVertexAttribute {
    int location = 0;
    int buffer = 0;          // vertex buffer slot
    int offset = 0;          // bytes from the element start
    KRRhiVertexFormat format = KRRhiVertexFormat::Float4;
};

struct KRRhiVertexLayout {
    static constexpr int maxBuffers = 8;
    static constexpr int maxAttributes = 16;
    std::array<KRRhiVertexBufferLayout, maxBuffers> buffers{};
    int bufferCount = 0;
    std::array<KRRhiVertexAttribute, maxAttributes> attributes{};
    int attributeCount = 0;
};

struct KRRhiDepthState {
    bool test = false;
    bool write = true;
    KRRhiCompare compare = KRRhiCompare::Less;
};

// Fixed-function state of a pipeline.
struct KRRhiFixedFunction {
    KRRhiDepthState depth;
    bool blend = false;
    KRRhiBlendFactor srcColor = KRRhiBlendFactor::One;
    KRRhiBlendFactor dstColor = KRRhiBlendFactor::Zero;
    KRRhiBlendFactor srcAlpha = KRRhiBlendFactor::One;
    KRRhiBlendFactor dstAlpha = KRRhiBlendFactor::Zero;
    KRRhiBlendOp colorOp = KRRhiBlendOp::Add;
    KRRhiBlendOp alphaOp = KRRhiBlendOp::Add;
    std::uint8_t writeMask = 15; // bit 0 red, 1 green, 2 blue, 3 alpha
    int cull = 1;                // 0 none, 1 back faces, 2 front faces
    bool frontCounterClockwise = true;
    int fill = 0;                // 0 solid, 1 lines
    float depthBias = 0.0f;
    float slopeBias = 0.0f;
    int clipDistances = 0;       // 0..8
    bool alphaToCoverage = false;
    float lineWidth = 1.0f;

    // Every field compared exactly, floats by value.
    bool operator==(const KRRhiFixedFunction& other) const;
};

struct KRRhiPipelineDesc {
    KRRhiShaderProgram* program = nullptr;
    KRRhiVertexLayout layout;
    KRRhiTopology topology = KRRhiTopology::Triangles;
    std::optional<KRRhiFixedFunction> fixedFunction;
};

struct KRRhiAttachment {
    KRRhiTexture* texture = nullptr;
    int mip = 0;
    int layer = 0; // array layer, cube face 0..5 or 3D slice
};

struct KRRhiRenderTargetDesc {
    static constexpr int maxColor = 8;
    std::array<KRRhiAttachment, maxColor> color{};
    int colorCount = 0;
    KRRhiAttachment depth;
    KRRhiFormat depthFormat = KRRhiFormat::None; // own depth buffer when depth has no texture
    int width = 0;   // 0 or less: the size of the first attachment at its mip
    int height = 0;
    int samples = 1; // of a depth buffer the target makes itself
};

enum KRRhiLoadAction : int { KRRhiLoadKeep = 0, KRRhiLoadClear = 1, KRRhiLoadUndefined = 2 };
enum KRRhiStoreAction : int { KRRhiStoreKeep = 0, KRRhiStoreDiscard = 1 };

struct KRRhiColorOp {
    int load = KRRhiLoadKeep;
    int store = KRRhiStoreKeep;
    std::array<float, 4> clear{0.0f, 0.0f, 0.0f, 0.0f};
};

struct KRRhiDepthOp {
    int load = KRRhiLoadKeep;
    int store = KRRhiStoreKeep;
    float clearDepth = 1.0f;
    std::uint32_t clearStencil = 0;
};

struct KRRhiPassDesc {
    KRRhiRenderTarget* target = nullptr; // null: the window, or the swapchain's composition target
    std::array<KRRhiColorOp, KRRhiRenderTargetDesc::maxColor> color{};
    KRRhiDepthOp depth;
    const char* label = nullptr;
};

// The current target and viewport, saved by boundTarget and given back to rebindTarget.
struct KRRhiBoundTarget {
    KRRhiRenderTarget* target = nullptr; // null for the window or a target the RHI did not make
    std::uint32_t framebuffer = 0;
    std::array<int, 4> viewport{0, 0, 0, 0};
    bool multisampled = false;
};

struct KRRhiProgramDesc {
    std::string vertex;      // e.g. "shaders/imgui/imgui.vs"
    std::string fragment;
    std::string tessControl; // empty when the program has no tessellation
    std::string tessEval;
    std::string defines;     // "#define NAME VALUE" lines injected into every stage
};

struct KRRhiGeometryDesc {
    KRRhiBuffer* vertices = nullptr; // positions as three floats
    std::uint32_t vertexOffset = 0;
    std::uint32_t vertexStride = 0;
    int vertexCount = 0;
    KRRhiBuffer* indices = nullptr;  // null for unindexed triangles
    KRRhiIndexFormat indexFormat = KRRhiIndexFormat::UInt16;
    std::uint32_t indexOffset = 0;
    int indexCount = 0;
    bool opaque = true;
};

struct KRRhiInstance {
    KRRhiBottomLevelAS* blas = nullptr; // skipped without one
    glm::mat4 transform{1.0f};
    std::uint32_t userId = 0;           // the low 24 bits reach the shader
    std::uint8_t mask = 0xff;
};

// Two triangles covering clip space, six vertices of x, y, u, v; owned by the device.
struct KRRhiFullscreenQuad {
    KRRhiBuffer* buffer = nullptr;
    KRRhiVertexLayout layout;
    int vertexCount = 6;
};

// Bytes of one pixel, or of one 4x4 block of a compressed format; 0 for None and unknown values.
int KRRhiFormatBytesPerUnit(KRRhiFormat format);
// True for the block-compressed formats BC1 .. BC5.
bool KRRhiFormatIsCompressed(KRRhiFormat format);
// True for Depth24, Depth24Stencil8 and Depth32F.
bool KRRhiFormatIsDepth(KRRhiFormat format);
// Bytes of one level of one layer; sizes below 1 count as 1.
std::uint64_t KRRhiMipSizeBytes(KRRhiFormat format, int width, int height);
// The six vertices of the full-screen quad (x, y, u, v each) and its layout.
const std::array<float, 24>& KRRhiFullscreenQuadVertices();
KRRhiVertexLayout KRRhiFullscreenQuadLayout();
