#include "rhi/metal/KRMetalCommandList.h"

#include <algorithm>
#include <cstdlib>

#include "rhi/metal/KRMetalBottomLevelAS.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalOcclusionQuery.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalSwapchain.h"
#include "rhi/metal/KRMetalTexture.h"
#include "rhi/metal/KRMetalTopLevelAS.h"

namespace {

// One edge of a scissor rectangle: 0 below 0, the target's extent beyond it.
std::int32_t clippedEdge(std::int32_t edge, std::int32_t extent)
{
    return edge < 0 ? 0 : std::min(edge, extent);
}

} // namespace

bool KRMetalCommandList::profiling()
{
    static const bool on = std::getenv("KR_RHI_PROFILE") != nullptr;
    return on;
}

void KRMetalCommandList::takeTarget(KRRhiRenderTarget* target)
{
    endEncoder();
    m_inPass = true;
    m_targetIsScreen = target == nullptr;
    m_target = target ? static_cast<KRMetalRenderTarget*>(target) : &m_device.metalSwapchain().composition();
    m_scissorOn = false;
}

void KRMetalCommandList::beginPass(const KRRhiPassDesc& pass)
{
    takeTarget(pass.target);
    for (std::size_t i = 0; i < m_storeOps.size(); ++i)
        m_storeOps[i] = pass.color[i].store;
    m_depthStoreOp = pass.depth.store;
    m_passName = pass.label ? pass.label : "";
    m_viewport = {0.0, 0.0, static_cast<double>(m_target->width()), static_cast<double>(m_target->height()), 0.0, 1.0};
    m_pipeline = nullptr;
    openRender(&pass.color, &pass.depth);
}

void KRMetalCommandList::endPass()
{
    if (m_render)
        endRender(true);
    m_inPass = false;
    m_pipeline = nullptr;
    m_passName.clear();
}

KRRhiBoundTarget KRMetalCommandList::boundTarget() const
{
    KRRhiBoundTarget bound;
    bound.target = m_targetIsScreen ? nullptr : m_target;
    bound.viewport = {static_cast<int>(m_viewport.originX), static_cast<int>(m_viewport.originY), static_cast<int>(m_viewport.width),
                      static_cast<int>(m_viewport.height)};
    bound.multisampled = m_target && m_target->passFormats().samples > 1;
    return bound;
}

void KRMetalCommandList::rebindTarget(const KRRhiBoundTarget& bound)
{
    takeTarget(bound.target);
    m_storeOps.fill(0);
    m_depthStoreOp = 0;
    const auto& [x, y, width, height] = bound.viewport;
    m_viewport = width > 0 && height > 0
        ? KRMtlViewport{static_cast<double>(x), static_cast<double>(y), static_cast<double>(width), static_cast<double>(height), 0.0, 1.0}
        : KRMtlViewport{0.0, 0.0, static_cast<double>(m_target->width()), static_cast<double>(m_target->height()), 0.0, 1.0};
    openRender(nullptr, nullptr);
}

void KRMetalCommandList::openRender(const ColourOps* colour, const KRRhiDepthOp* depth)
{
    ColourOps colourOps = colour ? *colour : ColourOps{};
    KRRhiDepthOp depthOp = depth ? *depth : KRRhiDepthOp{};
    if (m_targetIsScreen && m_screenNeedsClear) {
        if (colourOps[0].load == KRRhiLoadKeep)
            colourOps[0] = {KRRhiLoadClear, KRRhiStoreKeep, {0.0f, 0.0f, 0.0f, 1.0f}};
        if (depthOp.load == KRRhiLoadKeep) {
            depthOp.load = KRRhiLoadClear;
            depthOp.clearDepth = 1.0f;
        }
        m_screenNeedsClear = false;
    }
    m_render = m_device.commandBuffer().renderCommandEncoder(m_target->passDescriptor(colourOps, depthOp));
    m_render->setLabel(encoderLabel());
    for (int i = 0; i < m_target->passFormats().colourCount; ++i)
        m_target->colorTexture(i)->markUsed();
    if (KRRhiTexture* depthTexture = m_target->desc().depth.texture)
        static_cast<KRMetalTexture*>(depthTexture)->markUsed();
    applyViewport();
    if (m_scissorOn && m_scissor.width > 0 && m_scissor.height > 0)
        applyScissor();
    if (m_activeQuery)
        countInto(*m_activeQuery);
    if (profiling())
        ++m_counters.renderEncoders;
}

std::string KRMetalCommandList::encoderLabel() const
{
    if (!m_passName.empty())
        return m_passName;
    if (!m_debugGroups.empty() && !m_debugGroups.back().empty())
        return m_debugGroups.back();
    if (m_targetIsScreen)
        return "into the screen";
    if (const KRMetalTexture* colour = m_target->colorTexture(0))
        return "into " + colour->label();
    return "into a depth target";
}

void KRMetalCommandList::endRender(bool final)
{
    const auto storeAction = [final](int op) { return final && op == KRRhiStoreDiscard ? KRMtlStoreAction::DontCare : KRMtlStoreAction::Store; };
    const KRMetalPassFormats& formats = m_target->passFormats();
    for (int i = 0; i < formats.colourCount; ++i)
        m_render->setColourStoreAction(storeAction(m_storeOps[static_cast<std::size_t>(i)]), i);
    if (formats.depth != KRMtlPixelFormat::Invalid)
        m_render->setDepthStoreAction(storeAction(m_depthStoreOp));
    if (formats.stencil != KRMtlPixelFormat::Invalid)
        m_render->setStencilStoreAction(storeAction(m_depthStoreOp));
    m_render->endEncoding();
    m_render.reset();
    if (!final && m_inPass && profiling())
        ++m_counters.splits;
}

void KRMetalCommandList::setViewport(int x, int y, int width, int height, float minDepth, float maxDepth)
{
    m_viewport = {static_cast<double>(x), static_cast<double>(y), static_cast<double>(std::max(width, 0)),
                  static_cast<double>(std::max(height, 0)), static_cast<double>(minDepth), static_cast<double>(maxDepth)};
    if (m_render)
        applyViewport();
}

void KRMetalCommandList::setScissor(int x, int y, int width, int height)
{
    const std::int32_t targetWidth = m_target ? m_target->width() : 0;
    const std::int32_t targetHeight = m_target ? m_target->height() : 0;
    const std::int32_t left = clippedEdge(x, targetWidth);
    const std::int32_t top = clippedEdge(y, targetHeight);
    const std::int32_t right = clippedEdge(x + width, targetWidth);
    const std::int32_t bottom = clippedEdge(y + height, targetHeight);
    m_scissor = {static_cast<std::uint64_t>(left), static_cast<std::uint64_t>(top), static_cast<std::uint64_t>(std::max(right - left, 0)),
                 static_cast<std::uint64_t>(std::max(bottom - top, 0))};
    m_scissorOn = true;
    if (m_render && m_scissor.width > 0 && m_scissor.height > 0)
        applyScissor();
}

void KRMetalCommandList::clearScissor()
{
    m_scissorOn = false;
    if (m_render && m_target)
        m_render->setScissorRect(wholeTarget());
}

KRMtlScissorRect KRMetalCommandList::wholeTarget() const
{
    return {0, 0, static_cast<std::uint64_t>(m_target->width()), static_cast<std::uint64_t>(m_target->height())};
}

void KRMetalCommandList::applyViewport()
{
    m_render->setViewport(m_viewport);
}

void KRMetalCommandList::applyScissor()
{
    m_render->setScissorRect(m_scissor);
}

KRMtlRenderCommandEncoder* KRMetalCommandList::renderEncoder()
{
    if (m_render)
        return m_render.get();
    if (m_blit) {
        m_blit->endEncoding();
        m_blit.reset();
    }
    if (m_target)
        openRender(nullptr, nullptr);
    return m_render.get();
}

void KRMetalCommandList::countInto(const KRMetalOcclusionQuery& query)
{
    m_render->setVisibilityResultMode(KRMtlVisibilityResultMode::Counting, std::size_t{query.slot()} * sizeof(std::uint64_t));
}

void KRMetalCommandList::beginOcclusionQuery(KRRhiOcclusionQuery& query)
{
    m_activeQuery = static_cast<KRMetalOcclusionQuery*>(&query);
    if (m_render)
        countInto(*m_activeQuery);
    else
        renderEncoder(); // opening counts into the active query
}

void KRMetalCommandList::endOcclusionQuery()
{
    if (m_render)
        m_render->setVisibilityResultMode(KRMtlVisibilityResultMode::Disabled, 0);
    if (m_activeQuery)
        m_activeQuery->ended(m_device.submittedSerial() + 1);
    m_activeQuery = nullptr;
}

void KRMetalCommandList::pushDebugGroup(const char* name)
{
    if (name)
        m_debugGroups.emplace_back(name);
}

void KRMetalCommandList::popDebugGroup()
{
    if (!m_debugGroups.empty())
        m_debugGroups.pop_back();
}

KRMtlBlitCommandEncoder& KRMetalCommandList::blitEncoder()
{
    if (m_render)
        endRender(false);
    if (!m_blit) {
        m_blit = m_device.commandBuffer().blitCommandEncoder();
        m_blit->setLabel("Copies");
    }
    return *m_blit;
}

void KRMetalCommandList::endEncoder()
{
    if (m_render)
        endRender(false);
    if (m_blit) {
        m_blit->endEncoding();
        m_blit.reset();
    }
}

void KRMetalCommandList::forgetTarget(const KRMetalRenderTarget* target)
{
    if (target != m_target)
        return;
    endEncoder();
    m_target = nullptr;
}

void KRMetalCommandList::buildTopLevel(KRRhiTopLevelAS& structure, const KRRhiInstance* instances, unsigned count)
{
    static_cast<KRMetalTopLevelAS&>(structure).build(instances, count);
}

void KRMetalCommandList::buildBottomLevel(KRRhiBottomLevelAS& structure, const KRRhiGeometryDesc* geometries, int count)
{
    static_cast<KRMetalBottomLevelAS&>(structure).rebuild(geometries, count);
}
