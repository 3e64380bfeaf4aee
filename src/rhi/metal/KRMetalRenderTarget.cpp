#include "rhi/metal/KRMetalRenderTarget.h"

#include <algorithm>
#include <stdexcept>

#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalFormats.h"
#include "rhi/metal/KRMetalTexture.h"

namespace {

KRMtlLoadAction loadAction(int load)
{
    switch (load) {
    case KRRhiLoadClear: return KRMtlLoadAction::Clear;
    case KRRhiLoadUndefined: return KRMtlLoadAction::DontCare;
    default: return KRMtlLoadAction::Load;
    }
}

KRMetalTexture& metalTexture(KRRhiTexture* texture)
{
    return static_cast<KRMetalTexture&>(*texture);
}

} // namespace

KRMetalRenderTarget::KRMetalRenderTarget(KRMetalDevice& device, const KRRhiRenderTargetDesc& desc, const char* label)
    : m_device(device), m_desc(desc)
{
    m_formats.samples = std::max(1, desc.samples);
    m_formats.colourCount = std::clamp(desc.colorCount, 0, KRRhiRenderTargetDesc::maxColor);
    if (m_formats.colourCount > 0) {
        sizeFrom(desc.color[0]);
        for (int i = 0; i < m_formats.colourCount; ++i)
            m_formats.colour[static_cast<std::size_t>(i)] = metalTexture(desc.color[static_cast<std::size_t>(i)].texture).texture()->pixelFormat();
    }
    if (desc.depth.texture) {
        if (m_width == 0)
            sizeFrom(desc.depth);
        m_depthTexture = metalTexture(desc.depth.texture).texture();
        m_depthMip = desc.depth.mip;
        m_depthLayer = desc.depth.layer;
    } else if (desc.depthFormat != KRRhiFormat::None) {
        makeOwnedDepth(label);
    }
    if (m_depthTexture) {
        m_formats.depth = m_depthTexture->pixelFormat();
        if (krmetal::hasStencil(m_formats.depth))
            m_formats.stencil = m_formats.depth;
    }
    hashFormats();
}

KRMetalRenderTarget::~KRMetalRenderTarget()
{
    m_device.commandList().forgetTarget(this);
}

void KRMetalRenderTarget::sizeFrom(const KRRhiAttachment& attachment)
{
    const KRMetalTexture& texture = metalTexture(attachment.texture);
    m_width = m_desc.width > 0 ? m_desc.width : std::max(1, texture.desc().width >> attachment.mip);
    m_height = m_desc.height > 0 ? m_desc.height : std::max(1, texture.desc().height >> attachment.mip);
    m_formats.samples = std::max(m_formats.samples, texture.texture()->sampleCount());
}

void KRMetalRenderTarget::makeOwnedDepth(const char* label)
{
    KRMtlTextureDescriptor descriptor;
    descriptor.type = m_formats.samples > 1 ? KRMtlTextureType::Type2DMultisample : KRMtlTextureType::Type2D;
    descriptor.pixelFormat = krmetal::pixelFormat(m_desc.depthFormat);
    descriptor.width = std::max(1, m_width);
    descriptor.height = std::max(1, m_height);
    descriptor.sampleCount = m_formats.samples;
    descriptor.storage = KRMtlStorageMode::Private;
    descriptor.usage = KRMtlUsageRenderTarget;
    m_depthTexture = m_device.mtl().newTexture(descriptor);
    if (!m_depthTexture)
        throw std::runtime_error("the owned depth buffer was refused");
    m_depthTexture->setLabel(std::string(label && *label ? label : "target") + " depth");
}

void KRMetalRenderTarget::hashFormats()
{
    constexpr std::uint64_t prime = 0x100000001b3ull;
    std::uint64_t hash = 0x14650fb0739d0383ull;
    for (int i = 0; i < m_formats.colourCount; ++i)
        hash = (hash ^ static_cast<std::uint64_t>(m_formats.colour[static_cast<std::size_t>(i)])) * prime;
    hash = (hash ^ static_cast<std::uint64_t>(m_formats.colourCount)) * prime;
    hash = (hash ^ static_cast<std::uint64_t>(m_formats.depth)) * prime;
    hash = (hash ^ static_cast<std::uint64_t>(m_formats.samples)) * prime;
    m_formats.hash = hash;
}

KRMetalTexture* KRMetalRenderTarget::colorTexture(int index) const
{
    if (index < 0 || index >= m_formats.colourCount)
        return nullptr;
    return &metalTexture(m_desc.color[static_cast<std::size_t>(index)].texture);
}

KRMtlRenderPassDescriptor KRMetalRenderTarget::passDescriptor(const std::array<KRRhiColorOp, KRRhiRenderTargetDesc::maxColor>& colour,
                                                              const KRRhiDepthOp& depth) const
{
    KRMtlRenderPassDescriptor pass;
    for (int i = 0; i < m_formats.colourCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const KRRhiAttachment& attachment = m_desc.color[index];
        KRMtlRenderPassDescriptor::Colour& out = pass.colour[index];
        out.texture = colorTexture(i)->texture();
        out.level = attachment.mip;
        (colorTexture(i)->desc().kind == KRRhiTexture3D ? out.depthPlane : out.slice) = attachment.layer;
        out.loadAction = loadAction(colour[index].load);
        out.clearColour = {colour[index].clear[0], colour[index].clear[1], colour[index].clear[2], colour[index].clear[3]};
        out.storeAction = KRMtlStoreAction::Unknown;
    }
    if (m_depthTexture) {
        pass.depth.texture = m_depthTexture;
        pass.depth.level = m_depthMip;
        pass.depth.slice = m_depthLayer;
        pass.depth.loadAction = loadAction(depth.load);
        pass.depth.clearDepth = depth.clearDepth;
        pass.depth.storeAction = KRMtlStoreAction::Unknown;
        if (m_formats.stencil != KRMtlPixelFormat::Invalid) {
            static_cast<KRMtlRenderPassAttachment&>(pass.stencil) = pass.depth;
            pass.stencil.clearStencil = depth.clearStencil;
        }
    }
    pass.visibilityResultBuffer = m_device.occlusionSlots().counts();
    return pass;
}
