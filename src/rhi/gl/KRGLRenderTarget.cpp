#include "rhi/gl/KRGLRenderTarget.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "rhi/gl/KRGL.h"
#include "rhi/gl/KRGLFormat.h"
#include "rhi/gl/KRGLShaderProgram.h"
#include "rhi/gl/KRGLTexture.h"

namespace {

unsigned depthAttachmentPoint(KRRhiFormat format)
{
    return format == KRRhiFormat::Depth24Stencil8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

} // namespace

KRGLRenderTarget::KRGLRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) : m_desc(desc)
{
    m_desc.colorCount = std::clamp(desc.colorCount, 0, KRRhiRenderTargetDesc::maxColor);
    if (desc.width > 0 && desc.height > 0) {
        m_width = desc.width;
        m_height = desc.height;
    } else if (m_desc.colorCount > 0 || desc.depth.texture) {
        const KRRhiAttachment& reference = m_desc.colorCount > 0 ? desc.color[0] : desc.depth;
        if (reference.texture) {
            m_width = std::max(1, reference.texture->desc().width >> reference.mip);
            m_height = std::max(1, reference.texture->desc().height >> reference.mip);
        }
    }

    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);

    std::vector<GLenum> drawBuffers;
    for (int i = 0; i < m_desc.colorCount; ++i) {
        attach(GL_COLOR_ATTACHMENT0 + static_cast<unsigned>(i), m_desc.color[static_cast<std::size_t>(i)]);
        drawBuffers.push_back(GL_COLOR_ATTACHMENT0 + static_cast<unsigned>(i));
    }
    if (drawBuffers.empty()) {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    } else {
        glDrawBuffers(static_cast<GLsizei>(drawBuffers.size()), drawBuffers.data());
    }
    if (m_desc.depth.texture)
        attach(depthAttachmentPoint(m_desc.depth.texture->desc().format), m_desc.depth);
    else if (m_desc.depthFormat != KRRhiFormat::None)
        attachOwnDepth();

    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    m_complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_complete)
        reportIncomplete(label, status);
    if (previous == 0 || glIsFramebuffer(static_cast<GLuint>(previous)))
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

KRGLRenderTarget::~KRGLRenderTarget()
{
    if (m_depthRenderbuffer)
        glDeleteRenderbuffers(1, &m_depthRenderbuffer);
    glDeleteFramebuffers(1, &m_framebuffer);
}

void KRGLRenderTarget::attach(unsigned attachmentPoint, const KRRhiAttachment& attachment)
{
    if (!attachment.texture)
        return;
    const auto& texture = static_cast<const KRGLTexture&>(*attachment.texture);
    const unsigned target = texture.target();
    if (target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_3D)
        glFramebufferTextureLayer(GL_FRAMEBUFFER, attachmentPoint, texture.name(), attachment.mip, attachment.layer);
    else if (target == GL_TEXTURE_CUBE_MAP)
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachmentPoint, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned>(attachment.layer),
                               texture.name(), attachment.mip);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachmentPoint, target, texture.name(), attachment.mip);
}

void KRGLRenderTarget::attachOwnDepth()
{
    glGenRenderbuffers(1, &m_depthRenderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderbuffer);
    const unsigned internalFormat = KRGLFormatFor(m_desc.depthFormat).internalFormat;
    if (m_desc.samples >= 2)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, m_desc.samples, internalFormat, m_width, m_height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, m_width, m_height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachmentPoint(m_desc.depthFormat), GL_RENDERBUFFER, m_depthRenderbuffer);
}

std::string KRGLRenderTarget::describeAttachment(const char* role, const KRRhiAttachment& attachment) const
{
    const auto& texture = static_cast<const KRGLTexture&>(*attachment.texture);
    const KRRhiTextureDesc& declared = texture.desc();
    const unsigned levelTarget = texture.target() == GL_TEXTURE_CUBE_MAP
                                     ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<unsigned>(attachment.layer)
                                     : texture.target();
    GLint actualWidth = 0;
    GLint actualHeight = 0;
    glBindTexture(texture.target(), texture.name());
    glGetTexLevelParameteriv(levelTarget, attachment.mip, GL_TEXTURE_WIDTH, &actualWidth);
    glGetTexLevelParameteriv(levelTarget, attachment.mip, GL_TEXTURE_HEIGHT, &actualHeight);
    glBindTexture(texture.target(), 0);
    KRGLShaderProgram::noteUnitBound(0, KRGLShaderProgram::targetKind(texture.target()), 0);
    std::ostringstream text;
    text << "; " << role << " texture " << texture.name() << " mip " << attachment.mip << " layer " << attachment.layer
         << " holds " << actualWidth << "x" << actualHeight << " (declared " << declared.width << "x" << declared.height
         << ", " << declared.mipLevels << " mips, " << declared.samples << " samples)";
    return text.str();
}

void KRGLRenderTarget::reportIncomplete(const char* label, unsigned status) const
{
    std::ostringstream line;
    line << "[RHI] render target '" << (label ? label : "?") << "' is incomplete: 0x" << std::hex << status << std::dec;
    for (int i = 0; i < m_desc.colorCount; ++i)
        if (m_desc.color[static_cast<std::size_t>(i)].texture)
            line << describeAttachment("colour", m_desc.color[static_cast<std::size_t>(i)]);
    if (m_desc.depth.texture)
        line << describeAttachment("depth", m_desc.depth);
    line << "\n";
    std::fputs(line.str().c_str(), stdout);
}
