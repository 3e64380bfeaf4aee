#include "rhi/gl/KRGLDevice.h"

#include <cstdio>

#include "rhi/KRRhiImGuiRenderer.h"
#include "rhi/KRRhiPipelineKey.h"
#include "rhi/gl/KRGL.h"
#include "rhi/gl/KRGLBuffer.h"
#include "rhi/gl/KRGLCommandList.h"
#include "rhi/gl/KRGLContext.h"
#include "rhi/gl/KRGLPipeline.h"
#include "rhi/gl/KRGLQueries.h"
#include "rhi/gl/KRGLRenderTarget.h"
#include "rhi/gl/KRGLShaderProgram.h"
#include "rhi/gl/KRGLSwapchain.h"
#include "rhi/gl/KRGLTexture.h"

namespace {

void drainErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::string glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Uploads one all-zero block of the format to a scratch texture; true when GL accepts it.
bool acceptsCompressedBlock(GLenum internalFormat, GLsizei blockBytes)
{
    static constexpr std::uint8_t zeros[16] = {};
    drainErrors();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internalFormat, 4, 4, 0, blockBytes, zeros);
    const bool accepted = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    KRGLShaderProgram::noteUnitBound(0, 0, 0);
    return accepted;
}

} // namespace

KRGLDevice::KRGLDevice(const KRRhiDeviceDesc& desc, std::unique_ptr<KRGLContext> context) : m_context(std::move(context))
{
    m_swapchain = std::make_unique<KRGLSwapchain>(desc, *m_context);
    m_quad.buffer = nullptr;
    m_quad.layout = KRRhiVertexLayout{};
    m_quad.vertexCount = 6;
    KRGLShaderProgram::forgetContextState();
    KRGLShaderProgram::setUnitRecordTrusted(!desc.noStateCache);
    readCapabilities();
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    probeCompressedFormats();
}

KRGLDevice::~KRGLDevice()
{
    m_commandList.reset();
    m_quadBuffer.reset();
    m_swapchain.reset();
    m_pipelines.clear();
    m_context.reset();
}

void KRGLDevice::readCapabilities()
{
    drainErrors();
    GLint tessLevel = 0;
    glGetIntegerv(GL_MAX_TESS_GEN_LEVEL, &tessLevel);
    if (glGetError() != GL_NO_ERROR)
        tessLevel = 0;
    m_caps.tessellation = tessLevel > 0;
    m_caps.maxTessLevel = tessLevel;
    m_caps.renderer = glString(GL_RENDERER);
    m_caps.vendor = glString(GL_VENDOR);
    m_caps.version = glString(GL_VERSION);
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    m_caps.maxSamples = std::max(1, samples);
    GLint textureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    m_caps.maxTextureSize = textureSize > 0 ? textureSize : 4096;
}

void KRGLDevice::probeCompressedFormats()
{
    m_caps.bcTextures = acceptsCompressedBlock(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8)
        && acceptsCompressedBlock(GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 8)
        && acceptsCompressedBlock(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
    m_caps.rgtcTextures = acceptsCompressedBlock(GL_COMPRESSED_RED_RGTC1, 8) && acceptsCompressedBlock(GL_COMPRESSED_RG_RGTC2, 16);
}

KRRhiSwapchain& KRGLDevice::swapchain()
{
    return *m_swapchain;
}

std::unique_ptr<KRRhiShaderProgram> KRGLDevice::createProgram(const KRRhiProgramDesc& desc)
{
    return std::make_unique<KRGLShaderProgram>(desc);
}

std::unique_ptr<KRRhiTexture> KRGLDevice::createTexture(const KRRhiTextureDesc& desc, const char* label)
{
    return std::make_unique<KRGLTexture>(desc, label);
}

std::unique_ptr<KRRhiBuffer> KRGLDevice::createBuffer(const KRRhiBufferDesc& desc, const void* initialData, const char*)
{
    return std::make_unique<KRGLBuffer>(desc, initialData);
}

KRRhiPipeline& KRGLDevice::pipeline(const KRRhiPipelineDesc& desc)
{
    const auto* program = static_cast<const KRGLShaderProgram*>(desc.program);
    const KRRhiPipelineKey key = KRRhiPipelineKey::compute(desc, program ? program->serial() : 0);
    auto& slot = m_pipelines[key.key];
    if (!slot)
        slot = std::make_unique<KRGLPipeline>(desc, program ? program->nativeProgram() : 0, key.layoutHash);
    return *slot;
}

std::unique_ptr<KRRhiRenderTarget> KRGLDevice::createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label)
{
    auto target = std::make_unique<KRGLRenderTarget>(desc, label);
    if (!target->complete())
        return nullptr;
    return target;
}

std::unique_ptr<KRRhiOcclusionQuery> KRGLDevice::createOcclusionQuery(const char*)
{
    return std::make_unique<KRGLOcclusionQuery>();
}

std::unique_ptr<KRRhiElapsedQuery> KRGLDevice::createElapsedQuery(const char*)
{
    return std::make_unique<KRGLElapsedQuery>();
}

KRRhiCommandList& KRGLDevice::cmd()
{
    if (!m_commandList)
        m_commandList = std::make_unique<KRGLCommandList>(*m_swapchain);
    return *m_commandList;
}

KRRhiFullscreenQuad& KRGLDevice::fullscreenQuad()
{
    if (!m_quadBuffer) {
        const auto& vertices = KRRhiFullscreenQuadVertices();
        m_quadBuffer = createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof(vertices)}, vertices.data(), "Fullscreen quad");
        m_quad.buffer = m_quadBuffer.get();
        m_quad.layout = KRRhiFullscreenQuadLayout();
        m_quad.vertexCount = 6;
    }
    return m_quad;
}

void KRGLDevice::waitIdle()
{
    glFinish();
}

void KRGLDevice::makeCurrent()
{
    m_context->makeCurrent();
}

std::unique_ptr<KRRhiImGui> KRGLDevice::createImGui()
{
    return std::make_unique<KRRhiImGuiRenderer>(*this);
}

void KRGLDevice::reportErrors(const char* label)
{
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        std::printf("OpenGL error at %s: %u\n", label, error);
}
