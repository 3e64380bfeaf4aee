// A render target of the Metal device: colour attachments that are the caller's textures, and a depth
// texture shared with the depth attachment or owned. Its pass formats are the attachment signature
// pipeline states are made for.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;
class KRMetalTexture;

struct KRMetalPassFormats {
    std::array<KRMtlPixelFormat, 8> colour{};
    int colourCount = 0;
    KRMtlPixelFormat depth = KRMtlPixelFormat::Invalid;
    KRMtlPixelFormat stencil = KRMtlPixelFormat::Invalid;
    int samples = 1;
    std::uint64_t hash = 0;
};

class KRMetalRenderTarget final : public KRRhiRenderTarget {
public:
    // Throws "the owned depth buffer was refused".
    KRMetalRenderTarget(KRMetalDevice& device, const KRRhiRenderTargetDesc& desc, const char* label);
    ~KRMetalRenderTarget() override;

    const KRRhiRenderTargetDesc& desc() const override { return m_desc; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }

    const KRMetalPassFormats& passFormats() const { return m_formats; }
    // Null when index is not below the colour count.
    KRMetalTexture* colorTexture(int index) const;
    const std::shared_ptr<KRMtlTexture>& depthTexture() const { return m_depthTexture; }
    // Store actions stay unknown: the command list sets them when the encoder ends.
    KRMtlRenderPassDescriptor passDescriptor(const std::array<KRRhiColorOp, KRRhiRenderTargetDesc::maxColor>& colour,
                                             const KRRhiDepthOp& depth) const;

private:
    void sizeFrom(const KRRhiAttachment& attachment);
    void makeOwnedDepth(const char* label);
    void hashFormats();

    KRMetalDevice& m_device;
    KRRhiRenderTargetDesc m_desc;
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<KRMtlTexture> m_depthTexture;
    int m_depthMip = 0;
    int m_depthLayer = 0;
    KRMetalPassFormats m_formats;
};
