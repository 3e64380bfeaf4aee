#include "rhi/metal/KRMetalSwapchain.h"

#include <algorithm>
#include <cstdio>

#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalLayer.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalTexture.h"

namespace {

constexpr int compositionColourUsage = KRRhiUsageSampled | KRRhiUsageColor | KRRhiUsagePresent;

KRRhiTextureDesc compositionTexture(KRRhiFormat format, int usage, int width, int height, int samples)
{
    KRRhiTextureDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.samples = samples;
    desc.usage = usage;
    desc.sampler.minFilter = desc.sampler.magFilter = 1;
    desc.sampler.wrapS = desc.sampler.wrapT = 1;
    desc.sampler.wrapR = 0;
    return desc;
}

} // namespace

KRMetalSwapchain::KRMetalSwapchain(KRMetalDevice& device, const KRRhiDeviceDesc& desc, std::shared_ptr<KRMtlLayer> layer)
    : m_device(device), m_hdr(desc.hdr), m_layer(std::move(layer)), m_width(std::max(1, desc.surface.width)),
      m_height(std::max(1, desc.surface.height))
{
    if (!m_layer) {
        std::printf("[Metal] the surface carries no layer\n");
        return;
    }
    bool edrGranted = false;
    KRMetalLayer::configure(*m_layer, device.mtlShared(), m_hdr ? KRMtlPixelFormat::RGBA16Float : KRMtlPixelFormat::BGRA8Unorm,
                            m_hdr ? "kCGColorSpaceExtendedSRGB" : "kCGColorSpaceSRGB", m_hdr, &edrGranted);
    m_layer->setDrawableSize(m_width, m_height);
    m_layer->setMaximumDrawableCount(3);
    std::printf("[Metal] presenting through CAMetalLayer (%s%s)\n", m_hdr ? "RGBA16Float, extended sRGB" : "BGRA8, sRGB",
                m_hdr && !edrGranted ? ", no EDR" : "");
}

KRMetalSwapchain::~KRMetalSwapchain()
{
    m_device.waitIdle();
    m_composition.reset();
    m_resolveCopy.reset();
}

void KRMetalSwapchain::createComposition(int width, int height, int samples)
{
    m_composition.reset();
    m_samples = std::clamp(samples, 1, m_device.caps().maxSamples);
    m_compositionColour = m_device.createTexture(
        compositionTexture(KRRhiFormat::RGBA16F, compositionColourUsage, width, height, m_samples), "Composition colour");
    m_compositionDepth = m_device.createTexture(
        compositionTexture(KRRhiFormat::Depth32F, KRRhiUsageSampled | KRRhiUsageDepth, width, height, m_samples), "Composition depth");
    KRRhiRenderTargetDesc desc;
    desc.color[0].texture = m_compositionColour.get();
    desc.colorCount = 1;
    desc.depth.texture = m_compositionDepth.get();
    desc.samples = m_samples;
    m_composition = m_device.createRenderTarget(desc, "Composition");
    m_device.commandList().setScreenNeedsClear(true);
}

KRMetalRenderTarget& KRMetalSwapchain::composition()
{
    if (!m_composition)
        createComposition(m_width, m_height, m_samples);
    return static_cast<KRMetalRenderTarget&>(*m_composition);
}

bool KRMetalSwapchain::enableComposition(int width, int height, int samples)
{
    createComposition(std::max(1, width), std::max(1, height), samples);
    return true;
}

void KRMetalSwapchain::resize(int width, int height)
{
    width = std::max(1, width);
    height = std::max(1, height);
    if (width == m_width && height == m_height && m_composition)
        return;
    m_width = width;
    m_height = height;
    if (m_layer)
        m_layer->setDrawableSize(width, height);
    createComposition(width, height, m_samples);
}

KRMetalTexture* KRMetalSwapchain::resolvedColorTexture(KRMetalRenderTarget& target)
{
    KRMetalTexture* colour = target.colorTexture(0);
    if (!colour || target.passFormats().samples < 2)
        return colour;
    const KRRhiTextureDesc& source = colour->desc();
    const bool stale = !m_resolveCopy || m_resolveCopy->desc().width != target.width() || m_resolveCopy->desc().height != target.height()
        || m_resolveCopy->desc().format != source.format;
    if (stale) {
        KRRhiTextureDesc desc = source;
        desc.mipLevels = 1;
        desc.samples = 1;
        desc.usage = compositionColourUsage;
        m_resolveCopy = m_device.createTexture(desc, "Resolve copy");
    }
    auto& copy = static_cast<KRMetalTexture&>(*m_resolveCopy);
    m_device.commandList().endEncoder();
    KRMtlRenderPassDescriptor pass;
    pass.colour[0].texture = colour->texture();
    pass.colour[0].loadAction = KRMtlLoadAction::Load;
    pass.colour[0].storeAction = KRMtlStoreAction::StoreAndMultisampleResolve;
    pass.colour[0].resolveTexture = copy.texture();
    auto encoder = m_device.commandBuffer().renderCommandEncoder(pass);
    encoder->setLabel("Resolve");
    encoder->endEncoding();
    colour->markUsed();
    copy.markUsed();
    return &copy;
}

bool KRMetalSwapchain::readFrame(int width, int height, std::uint8_t* destination)
{
    if (width <= 0 || height <= 0 || !m_composition)
        return false;
    KRMetalTexture* frame = resolvedColorTexture(composition());
    if (!frame)
        return false;
    const KRRhiTextureDesc& desc = frame->desc();
    if (desc.width != width || desc.height != height) {
        std::printf("[Metal] readFrame: %dx%d asked of a %dx%d frame\n", width, height, desc.width, desc.height);
        return false;
    }
    return frame->readbackRGBA8(0, 0, destination, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

void KRMetalSwapchain::clearScreenIfUntouched()
{
    KRMetalCommandList& commands = m_device.commandList();
    if (!commands.screenNeedsClear())
        return;
    KRRhiPassDesc pass;
    pass.depth.clearDepth = 1.0f;
    pass.label = "Screen clear";
    commands.beginPass(pass);
    commands.endPass();
}

std::shared_ptr<KRMtlDrawable> KRMetalSwapchain::encodePresent(float scale)
{
    clearScreenIfUntouched();
    KRMetalTexture* source = resolvedColorTexture(composition());
    m_device.commandList().endEncoder();
    auto pipeline = m_device.libraries().backendPipeline("kr_fullscreen_vs", "kr_present_fs", m_layer->pixelFormat());
    if (!pipeline || !source)
        return nullptr;
    auto drawable = m_layer->nextDrawable();
    if (!drawable)
        return nullptr;
    KRMtlRenderPassDescriptor pass;
    pass.colour[0].texture = drawable->texture();
    pass.colour[0].loadAction = KRMtlLoadAction::DontCare;
    pass.colour[0].storeAction = KRMtlStoreAction::Store;
    auto encoder = m_device.commandBuffer().renderCommandEncoder(pass);
    encoder->setLabel("Present");
    encoder->setRenderPipelineState(pipeline);
    encoder->setFragmentTexture(source->texture(), 0);
    const float bytes[2] = {scale, m_hdr ? 1.0f : 0.0f};
    encoder->setFragmentBytes(bytes, sizeof bytes, 0);
    encoder->drawPrimitives(KRMtlPrimitiveType::Triangle, 0, 3, 1);
    encoder->endEncoding();
    return drawable;
}

void KRMetalSwapchain::present(float scale)
{
    if (m_device.commandList().inPass())
        m_device.commandList().endPass();
    std::shared_ptr<KRMtlDrawable> drawable;
    if (m_layer && m_composition)
        drawable = encodePresent(scale);
    m_device.endFrame(drawable);
    m_device.commandList().setScreenNeedsClear(true);
}

void KRMetalSwapchain::setVSync(bool on)
{
    if (m_layer)
        m_layer->setDisplaySyncEnabled(on);
    std::printf("[Video] VSync %s\n", on ? "enabled" : "disabled");
}
