// A framebuffer of the OpenGL back end assembled from textures, with its own depth buffer when asked.
#pragma once
#include <string>

#include "rhi/KRRhiDevice.h"

class KRGLRenderTarget final : public KRRhiRenderTarget {
public:
    // label names the target in the incompleteness message.
    KRGLRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label);
    ~KRGLRenderTarget() override;
    KRGLRenderTarget(const KRGLRenderTarget&) = delete;
    KRGLRenderTarget& operator=(const KRGLRenderTarget&) = delete;

    const KRRhiRenderTargetDesc& desc() const override { return m_desc; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }

    unsigned framebuffer() const { return m_framebuffer; }
    bool complete() const { return m_complete; }

private:
    void attach(unsigned attachmentPoint, const KRRhiAttachment& attachment);
    void attachOwnDepth();
    std::string describeAttachment(const char* role, const KRRhiAttachment& attachment) const;
    void reportIncomplete(const char* label, unsigned status) const;

    KRRhiRenderTargetDesc m_desc;
    int m_width = 0;
    int m_height = 0;
    unsigned m_framebuffer = 0;
    unsigned m_depthRenderbuffer = 0;
    bool m_complete = false;
};
