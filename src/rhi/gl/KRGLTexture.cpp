#include "rhi/gl/KRGLTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "rhi/gl/KRGL.h"
#include "rhi/gl/KRGLFormat.h"
#include "rhi/gl/KRGLShaderProgram.h"

namespace {

// 1..4 belong to the command list's placeholder textures.
std::uint64_t nextSerial = 16;

unsigned targetFor(const KRRhiTextureDesc& desc)
{
    switch (desc.kind) {
    case KRRhiTexture2D: return desc.samples >= 2 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
    case KRRhiTexture2DArray: return GL_TEXTURE_2D_ARRAY;
    case KRRhiTextureCube: return GL_TEXTURE_CUBE_MAP;
    case KRRhiTexture3D: return GL_TEXTURE_3D;
    default: return GL_TEXTURE_2D;
    }
}

GLint wrapMode(int wrap)
{
    switch (wrap) {
    case 1: return GL_CLAMP_TO_EDGE;
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLint minificationFilter(const KRRhiSamplerDesc& sampler)
{
    const bool linear = sampler.minFilter != 0;
    if (sampler.mipFilter == 0)
        return linear ? GL_LINEAR : GL_NEAREST;
    if (sampler.mipFilter == 1)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

int levelSize(int size, int mip)
{
    return std::max(1, size >> mip);
}

// Only colour formats whose texels read back as normalised RGBA bytes.
bool readsBackAsRGBA8(KRRhiFormat format)
{
    return !KRRhiFormatIsDepth(format) && format != KRRhiFormat::RGBA8UI;
}

} // namespace

KRGLTexture::KRGLTexture(const KRRhiTextureDesc& desc, const char*)
    : m_desc(desc), m_serial(nextSerial++), m_target(targetFor(desc))
{
    glGenTextures(1, &m_name);
    bind();
    if (m_target != GL_TEXTURE_2D_MULTISAMPLE)
        applySampler();
    unbind();
}

KRGLTexture::~KRGLTexture()
{
    KRGLShaderProgram::forgetTexture(m_serial);
    if (m_staging[0])
        glDeleteBuffers(2, m_staging.data());
    glDeleteTextures(1, &m_name);
}

void KRGLTexture::bind() const
{
    glBindTexture(m_target, m_name);
}

void KRGLTexture::unbind() const
{
    glBindTexture(m_target, 0);
    KRGLShaderProgram::noteUnitBound(0, KRGLShaderProgram::targetKind(m_target), 0);
}

void KRGLTexture::applySampler()
{
    const KRRhiSamplerDesc& sampler = m_desc.sampler;
    glTexParameteri(m_target, GL_TEXTURE_MIN_FILTER, minificationFilter(sampler));
    glTexParameteri(m_target, GL_TEXTURE_MAG_FILTER, sampler.magFilter == 0 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(m_target, GL_TEXTURE_WRAP_S, wrapMode(sampler.wrapS));
    glTexParameteri(m_target, GL_TEXTURE_WRAP_T, wrapMode(sampler.wrapT));
    if (m_target == GL_TEXTURE_CUBE_MAP || m_target == GL_TEXTURE_3D)
        glTexParameteri(m_target, GL_TEXTURE_WRAP_R, wrapMode(sampler.wrapR));
    if (sampler.wrapS == 3 || sampler.wrapT == 3 || sampler.wrapR == 3) {
        static constexpr GLfloat transparent[4] = {0, 0, 0, 0};
        static constexpr GLfloat black[4] = {0, 0, 0, 1};
        static constexpr GLfloat white[4] = {1, 1, 1, 1};
        glTexParameterfv(m_target, GL_TEXTURE_BORDER_COLOR,
                         sampler.borderColor == 1 ? black : sampler.borderColor == 2 ? white : transparent);
    }
    if (sampler.maxAnisotropy > 1.0f) {
        GLfloat deviceMaximum = 1.0f;
        if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") || epoxy_gl_version() >= 46)
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &deviceMaximum);
        if (deviceMaximum > 1.0f)
            glTexParameterf(m_target, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(sampler.maxAnisotropy, deviceMaximum));
    }
    if (sampler.compare) {
        glTexParameteri(m_target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(m_target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    } else {
        glTexParameteri(m_target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (sampler.maxLevel >= 0)
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, sampler.maxLevel);
    else if (m_desc.mipLevels >= 2)
        glTexParameteri(m_target, GL_TEXTURE_MAX_LEVEL, m_desc.mipLevels - 1);
}

void KRGLTexture::setSampler(const KRRhiSamplerDesc& sampler)
{
    m_desc.sampler = sampler;
    bind();
    applySampler();
    unbind();
}

void KRGLTexture::upload(int mip, int layer, const void* data, std::size_t bytes)
{
    const KRGLFormat format = KRGLFormatFor(m_desc.format);
    const int width = levelSize(m_desc.width, mip);
    const int height = levelSize(m_desc.height, mip);
    const auto size = static_cast<GLsizei>(bytes);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bind();
    if (m_target == GL_TEXTURE_2D) {
        if (format.compressed)
            glCompressedTexImage2D(GL_TEXTURE_2D, mip, format.internalFormat, width, height, 0, size, data);
        else
            glTexImage2D(GL_TEXTURE_2D, mip, static_cast<GLint>(format.internalFormat), width, height, 0, format.format,
                         format.type, data);
    } else if (m_target == GL_TEXTURE_2D_MULTISAMPLE) {
        while (glGetError() != GL_NO_ERROR) {
        }
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, m_desc.samples, format.internalFormat, width, height, GL_TRUE);
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            std::printf("[RHI] multisampled texture at %dx: GL error 0x%x\n", m_desc.samples, error);
    } else if (m_target == GL_TEXTURE_2D_ARRAY || m_target == GL_TEXTURE_3D) {
        uploadLayered(format, mip, layer, width, height, data, bytes);
    } else if (m_target == GL_TEXTURE_CUBE_MAP) {
        const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(layer);
        if (format.compressed)
            glCompressedTexImage2D(face, mip, format.internalFormat, width, height, 0, size, data);
        else
            glTexImage2D(face, mip, static_cast<GLint>(format.internalFormat), width, height, 0, format.format, format.type, data);
    }
    unbind();
}

void KRGLTexture::uploadLayered(const KRGLFormat& format, int mip, int layer, int width, int height, const void* data,
                                std::size_t bytes)
{
    const int depth = m_target == GL_TEXTURE_2D_ARRAY ? m_desc.depth : levelSize(m_desc.depth, mip);
    GLint allocatedWidth = 0;
    glGetTexLevelParameteriv(m_target, mip, GL_TEXTURE_WIDTH, &allocatedWidth);
    if (allocatedWidth == 0) {
        if (format.compressed)
            glCompressedTexImage3D(m_target, mip, format.internalFormat, width, height, depth, 0,
                                   static_cast<GLsizei>(bytes) * depth, nullptr);
        else
            glTexImage3D(m_target, mip, static_cast<GLint>(format.internalFormat), width, height, depth, 0, format.format,
                         format.type, nullptr);
    }
    if (format.compressed)
        glCompressedTexSubImage3D(m_target, mip, 0, 0, layer, width, height, 1, format.internalFormat,
                                  static_cast<GLsizei>(bytes), data);
    else
        glTexSubImage3D(m_target, mip, 0, 0, layer, width, height, 1, format.format, format.type, data);
}

void KRGLTexture::growStaging(std::size_t bytes)
{
    if (m_stagingCapacity >= bytes)
        return;
    if (!m_staging[0])
        glGenBuffers(2, m_staging.data());
    for (unsigned buffer : m_staging) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_stagingCapacity = bytes;
}

void KRGLTexture::uploadRegion(int mip, int layer, int x, int y, int width, int height, const void* data, std::size_t bytes)
{
    const KRGLFormat format = KRGLFormatFor(m_desc.format);
    if (format.compressed || width < 1 || height < 1)
        return;
    growStaging(bytes);
    m_stagingIndex = 1 - m_stagingIndex;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_staging[static_cast<std::size_t>(m_stagingIndex)]);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(m_stagingCapacity), nullptr, GL_STREAM_DRAW);
    void* mapped = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped) {
        std::memcpy(mapped, data, bytes);
        glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        bind();
        if (m_target == GL_TEXTURE_2D_ARRAY || m_target == GL_TEXTURE_3D)
            glTexSubImage3D(m_target, mip, x, y, layer, width, height, 1, format.format, format.type, nullptr);
        else if (m_target == GL_TEXTURE_CUBE_MAP)
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(layer), mip, x, y, width, height,
                            format.format, format.type, nullptr);
        else
            glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, width, height, format.format, format.type, nullptr);
        unbind();
    }
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

void KRGLTexture::generateMips()
{
    bind();
    glGenerateMipmap(m_target);
    unbind();
}

bool KRGLTexture::readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity)
{
    const bool array = m_target == GL_TEXTURE_2D_ARRAY;
    if ((m_target != GL_TEXTURE_2D && !array) || !readsBackAsRGBA8(m_desc.format))
        return false;
    const int layers = array ? m_desc.depth : 1;
    if (mip < 0 || mip > 30 || (std::max(m_desc.width, m_desc.height) >> mip) == 0 || layer < 0 || layer >= layers)
        return false;
    const int width = levelSize(m_desc.width, mip);
    const int height = levelSize(m_desc.height, mip);
    const std::size_t layerBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (capacity < layerBytes)
        return false;
    bind();
    const bool held = levelHolds(mip, width, height, layers);
    if (held)
        readLayer(mip, layer, layers, layerBytes, destination);
    unbind();
    return held;
}

bool KRGLTexture::levelHolds(int mip, int width, int height, int layers) const
{
    GLint held[3] = {};
    glGetTexLevelParameteriv(m_target, mip, GL_TEXTURE_WIDTH, &held[0]);
    glGetTexLevelParameteriv(m_target, mip, GL_TEXTURE_HEIGHT, &held[1]);
    glGetTexLevelParameteriv(m_target, mip, GL_TEXTURE_DEPTH, &held[2]);
    return held[0] == width && held[1] == height && held[2] == layers;
}

// glGetTexImage (OpenGL 1.0, unlike the 4.5 sub-image read) always reads every layer of the level,
// so a layer of an array is cut out of a copy of the whole level.
void KRGLTexture::readLayer(int mip, int layer, int layers, std::size_t layerBytes, void* destination) const
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (layers == 1) {
        glGetTexImage(m_target, mip, GL_RGBA, GL_UNSIGNED_BYTE, destination);
        return;
    }
    std::vector<std::uint8_t> level(layerBytes * static_cast<std::size_t>(layers));
    glGetTexImage(m_target, mip, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    std::memcpy(destination, level.data() + layerBytes * static_cast<std::size_t>(layer), layerBytes);
}
