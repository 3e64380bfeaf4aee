#include "rhi/metal/KRMetalCommandList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>

#include "rhi/metal/KRMetalBottomLevelAS.h"
#include "rhi/metal/KRMetalBuffer.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalOcclusionQuery.h"
#include "rhi/metal/KRMetalPipeline.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalShaderProgram.h"
#include "rhi/metal/KRMetalSwapchain.h"
#include "rhi/metal/KRMetalTexture.h"
#include "rhi/metal/KRMetalTopLevelAS.h"

namespace {

// One edge of a scissor rectangle: 0 below 0, the target's extent beyond it.
std::int32_t clippedEdge(std::int32_t edge, std::int32_t extent)
{
    return edge < 0 ? 0 : std::min(edge, extent);
}

KRMetalTexture* depthAttachment(const KRMetalRenderTarget& target)
{
    return static_cast<KRMetalTexture*>(target.desc().depth.texture);
}

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

KRMetalCommandList::KRMetalCommandList(KRMetalDevice& device)
    : m_device(device), m_profiling(std::getenv("KR_RHI_PROFILE") != nullptr), m_dumpFilter(environmentValue("KR_RHI_DUMP_PROGRAM"))
{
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
    m_bound.reset();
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

void KRMetalCommandList::setPipeline(KRRhiPipeline& pipeline)
{
    m_pipeline = static_cast<KRMetalPipeline*>(&pipeline);
}

void KRMetalCommandList::setVertexBuffer(int slot, KRRhiBuffer& buffer)
{
    if (slot >= 0 && slot < KRRhiVertexLayout::maxBuffers)
        m_vertexBuffers[static_cast<std::size_t>(slot)] = &buffer;
}

void KRMetalCommandList::setIndexBuffer(KRRhiBuffer& buffer, KRRhiIndexFormat format)
{
    m_indexBuffer = &buffer;
    m_indexFormat = format;
}

void KRMetalCommandList::draw(int vertexCount, int instanceCount, int firstVertex)
{
    if (m_pipeline && m_pipeline->tessellated()) {
        drawTessellated(vertexCount, instanceCount, 0, firstVertex);
        return;
    }
    if (vertexCount <= 0 || instanceCount <= 0 || !prepareDraw())
        return;
    m_render->drawPrimitives(m_pipeline->primitive(), firstVertex, vertexCount, instanceCount);
}

void KRMetalCommandList::drawIndexed(int indexCount, int instanceCount, int firstIndex, int baseVertex)
{
    if (m_pipeline && m_pipeline->tessellated() && m_indexBuffer) {
        static bool told = false;
        if (baseVertex != 0 && !told)
            std::printf("[Metal] a tessellated draw's base vertex is not honoured (the vertex kernel fetches through the index buffer)\n");
        told = told || baseVertex != 0;
        drawTessellated(indexCount, instanceCount, m_indexFormat == KRRhiIndexFormat::UInt16 ? 16 : 32, firstIndex);
        return;
    }
    if (indexCount <= 0 || instanceCount <= 0 || !m_indexBuffer || !prepareDraw())
        return;
    const KRMetalBuffer::Binding indices = static_cast<KRMetalBuffer*>(m_indexBuffer)->binding();
    if (!indices.buffer)
        return;
    const bool wide = m_indexFormat == KRRhiIndexFormat::UInt32;
    const std::uint64_t offset = indices.offset + static_cast<std::uint64_t>(std::max(firstIndex, 0)) * (wide ? 4u : 2u);
    m_render->drawIndexedPrimitives(m_pipeline->primitive(), indexCount, wide ? KRMtlIndexType::UInt32 : KRMtlIndexType::UInt16,
                                    indices.buffer, offset, instanceCount, baseVertex, 0);
}

void KRMetalCommandList::drawTessellated(int count, int instanceCount, int indexBits, int first)
{
    const int patches = count > 0 && instanceCount > 0 ? count / 3 * instanceCount : 0;
    if (patches == 0)
        return;
    const KRMetalPipeline::Kernel vertexKernel = m_pipeline->tessVertex(indexBits);
    const KRMetalPipeline::Kernel controlKernel = m_pipeline->tessControl();
    if (!vertexKernel.state || !controlKernel.state || vertexKernel.outputSize == 0 || controlKernel.outputSize == 0)
        return;
    using S = KRMetalShaderProgram;
    auto& program = static_cast<S&>(*m_pipeline->desc().program);
    const S::Stage vertexStage = indexBits == 16 ? S::tessVertex16Stage : indexBits == 32 ? S::tessVertex32Stage : S::tessVertexStage;
    const auto patchCount = static_cast<std::uint64_t>(patches);
    const auto vertexOutputs = m_device.upload(vertexKernel.outputSize * static_cast<std::uint64_t>(count * instanceCount), 256);
    const auto controlPoints = m_device.upload(controlKernel.outputSize * patchCount * 3, 256);
    const auto patchOutputs = m_device.upload(std::max<std::uint64_t>(controlKernel.patchOutputSize * patchCount, 16), 256);
    const auto factors = m_device.upload(8 * patchCount, 256);
    const auto parameters = m_device.upload(8, 16);
    const std::uint32_t parameterValues[2] = {3, static_cast<std::uint32_t>(patches)};
    std::memcpy(parameters.address, parameterValues, sizeof parameterValues);

    const bool untouched = program.readsOnlyUntouched(vertexStage) && program.readsOnlyUntouched(S::tessControlStage);
    KRMtlComputeCommandEncoder& encoder = untouched ? m_device.prologueCompute() : computeEncoder();
    if (!untouched) {
        program.markSampled(vertexStage);
        program.markSampled(S::tessControlStage);
    }
    if (profiling()) {
        ++m_counters.tessellatedDraws;
        m_counters.tessellatedInOrder += untouched ? 0 : 1;
    }
    if (!runVertexKernel(encoder, vertexKernel.state, vertexOutputs, count, instanceCount, indexBits, first))
        return;
    encoder.setComputePipelineState(controlKernel.state);
    program.bindCompute(encoder, S::tessControlStage);
    encoder.setBuffer(vertexOutputs.buffer, vertexOutputs.offset, 22);
    encoder.setBuffer(controlPoints.buffer, controlPoints.offset, 28);
    encoder.setBuffer(patchOutputs.buffer, patchOutputs.offset, 27);
    encoder.setBuffer(factors.buffer, factors.offset, 26);
    encoder.setBuffer(parameters.buffer, parameters.offset, 29);
    const int width = std::min(std::max(controlKernel.state->threadExecutionWidth() / 3 * 3, 3), patches * 3);
    encoder.dispatchThreads({patches * 3, 1, 1}, {width, 1, 1});

    if (!prepareDraw())
        return;
    m_render->setTessellationFactorBuffer(factors.buffer, factors.offset, 0);
    bindBuffer(false, 22, controlPoints.buffer, controlPoints.offset);
    bindBuffer(false, 20, patchOutputs.buffer, patchOutputs.offset);
    m_render->drawPatches(3, 0, patches, 1, 0);
}

bool KRMetalCommandList::runVertexKernel(KRMtlComputeCommandEncoder& encoder, const std::shared_ptr<KRMtlComputePipelineState>& kernel,
                                         const KRMetalDevice::UploadSlice& outputs, int count, int instanceCount, int indexBits, int first)
{
    encoder.setComputePipelineState(kernel);
    const KRRhiVertexLayout& layout = m_pipeline->desc().layout;
    for (int slot = 0; slot < layout.bufferCount && slot < KRRhiVertexLayout::maxBuffers; ++slot) {
        if (KRRhiBuffer* buffer = m_vertexBuffers[static_cast<std::size_t>(slot)]) {
            const KRMetalBuffer::Binding binding = static_cast<KRMetalBuffer*>(buffer)->binding();
            if (binding.buffer)
                encoder.setBuffer(binding.buffer, binding.offset, slot);
        }
    }
    if (m_pipeline->readsZeroInputs())
        encoder.setBuffer(m_device.zeroBuffer(), 0, static_cast<int>(KRMetalPipeline::zeroInputSlot));
    if (indexBits) {
        const KRMetalBuffer::Binding indices = static_cast<KRMetalBuffer*>(m_indexBuffer)->binding();
        if (!indices.buffer)
            return false;
        encoder.setBuffer(indices.buffer, indices.offset + static_cast<std::uint64_t>(std::max(first, 0) * indexBits / 8), 21);
    }
    using S = KRMetalShaderProgram;
    const S::Stage stage = indexBits == 16 ? S::tessVertex16Stage : indexBits == 32 ? S::tessVertex32Stage : S::tessVertexStage;
    static_cast<S&>(*m_pipeline->desc().program).bindCompute(encoder, stage);
    encoder.setBuffer(outputs.buffer, outputs.offset, 28);
    encoder.setStageInRegion({indexBits ? 0 : first, 0, 0}, {count, instanceCount, 1});
    encoder.dispatchThreads({count, instanceCount, 1}, {std::min(kernel->threadExecutionWidth(), count), 1, 1});
    return true;
}

bool KRMetalCommandList::prepareDraw()
{
    if (!m_pipeline || !renderEncoder())
        return false;
    if (m_scissorOn && (m_scissor.width == 0 || m_scissor.height == 0))
        return false;
    auto& program = static_cast<KRMetalShaderProgram&>(*m_pipeline->desc().program);
    if (cannotTrace(program))
        return false;
    const auto& state = m_pipeline->state(m_target->passFormats());
    if (!state)
        return false;
    m_bound.pipelineState(*m_render, state);
    const KRRhiFixedFunction& fixedFunction = m_pipeline->fixedFunction();
    const bool targetHasDepth = m_target->passFormats().depth != KRMtlPixelFormat::Invalid;
    m_bound.depthStencilState(*m_render, m_device.states().depthStencilState(fixedFunction.depth, targetHasDepth));
    m_bound.fixedFunction(*m_render, fixedFunction, m_wireframe);
    if (!m_pipeline->tessellated())
        bindVertexBuffers();
    program.bind(*this);
    if (m_dumpFilter)
        dumpProgram(program);
    if (profiling())
        ++m_counters.draws;
    return true;
}

bool KRMetalCommandList::cannotTrace(const KRMetalShaderProgram& program) const
{
    const int samples = m_target->passFormats().samples;
    if (samples <= 1 || program.scenes().empty())
        return false;
    static std::set<std::string> reported;
    if (reported.insert(program.name()).second)
        std::printf("[Metal] %s was drawn into a multisampled target (%d samples), where Metal cannot trace its rays; the draw is dropped\n",
                    program.name().c_str(), samples);
    return true;
}

void KRMetalCommandList::dumpProgram(const KRMetalShaderProgram& program)
{
    if (!m_dumpFilter->empty() && program.name().find(*m_dumpFilter) == std::string::npos)
        return;
    const std::uint64_t key = std::hash<std::string>{}(m_passName) + 131 * program.serial();
    if (!m_dumped.insert(key).second)
        return;
    program.dump();
    const KRMetalPassFormats& formats = m_target->passFormats();
    std::printf("[Metal]   pass %s target %dx%d colours %d depth %u samples %d\n", m_passName.c_str(), m_target->width(), m_target->height(),
                formats.colourCount, static_cast<unsigned>(formats.depth), formats.samples);
}

void KRMetalCommandList::bindVertexBuffers()
{
    const KRRhiVertexLayout& layout = m_pipeline->desc().layout;
    const auto& program = static_cast<const KRMetalShaderProgram&>(*m_pipeline->desc().program);
    for (int slot = 0; slot < layout.bufferCount && slot < KRRhiVertexLayout::maxBuffers; ++slot) {
        if (KRRhiBuffer* buffer = m_vertexBuffers[static_cast<std::size_t>(slot)]) {
            const KRMetalBuffer::Binding binding = static_cast<KRMetalBuffer*>(buffer)->binding();
            if (binding.buffer) {
                bindBuffer(false, slot, binding.buffer, binding.offset);
                continue;
            }
        }
        const bool read = std::any_of(layout.attributes.begin(), layout.attributes.begin() + std::min(layout.attributeCount, KRRhiVertexLayout::maxAttributes),
                                      [slot](const KRRhiVertexAttribute& attribute) { return attribute.buffer == slot; });
        if (!read)
            continue;
        static std::set<std::string> reported;
        if (reported.insert(program.name() + "/" + std::to_string(slot)).second)
            std::printf("[Metal] %s: vertex slot %d is read but nothing is bound there; reading zeros\n", program.name().c_str(), slot);
        bindBuffer(false, slot, m_device.zeroBuffer(), 0);
    }
    if (m_pipeline->readsZeroInputs())
        bindBuffer(false, static_cast<int>(KRMetalPipeline::zeroInputSlot), m_device.zeroBuffer(), 0);
}

void KRMetalCommandList::bindTexture(bool fragment, int slot, const std::shared_ptr<KRMtlTexture>& texture,
                                     const std::shared_ptr<KRMtlSamplerState>& sampler)
{
    if (m_render)
        m_bound.texture(*m_render, fragment, slot, texture, sampler);
}

void KRMetalCommandList::bindBuffer(bool fragment, int slot, const std::shared_ptr<KRMtlBuffer>& buffer, std::uint64_t offset)
{
    if (m_render)
        m_bound.buffer(*m_render, fragment, slot, buffer, offset);
}

void KRMetalCommandList::bindScene(int slot, const KRMetalTopLevelAS& scene)
{
    if (!m_render || slot < 0 || slot >= KRMetalEncoderCache::slots)
        return;
    m_bound.scene(*m_render, slot, scene.current());
    const auto& bottomLevels = scene.instancedStructures();
    if (m_bound.firstUse(scene) && !bottomLevels.empty())
        m_render->useResources({bottomLevels.begin(), bottomLevels.end()}, KRMtlResourceRead, KRMtlRenderStageFragment);
}

void KRMetalCommandList::useResource(const std::shared_ptr<KRMtlResource>& resource, std::uint32_t stages)
{
    if (m_render)
        m_render->useResource(resource, KRMtlResourceRead, stages);
}

KRMtlRenderCommandEncoder* KRMetalCommandList::renderEncoder()
{
    if (m_render)
        return m_render.get();
    endBlitOrCompute();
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
    if (m_compute) {
        m_compute->endEncoding();
        m_compute.reset();
    }
    if (!m_blit) {
        m_blit = m_device.commandBuffer().blitCommandEncoder();
        m_blit->setLabel("Copies");
    }
    return *m_blit;
}

KRMtlComputeCommandEncoder& KRMetalCommandList::computeEncoder()
{
    if (m_render)
        endRender(false);
    if (m_blit) {
        m_blit->endEncoding();
        m_blit.reset();
    }
    if (!m_compute) {
        m_compute = m_device.commandBuffer().computeCommandEncoder();
        m_compute->setLabel("Tessellation (in order)");
    }
    return *m_compute;
}

void KRMetalCommandList::endBlitOrCompute()
{
    if (m_blit) {
        m_blit->endEncoding();
        m_blit.reset();
    }
    if (m_compute) {
        m_compute->endEncoding();
        m_compute.reset();
    }
}

void KRMetalCommandList::endEncoder()
{
    if (m_render)
        endRender(false);
    endBlitOrCompute();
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
    auto& scene = static_cast<KRMetalTopLevelAS&>(structure);
    scene.build(instances, count);
    m_bound.forgetUse(scene);
}

void KRMetalCommandList::buildBottomLevel(KRRhiBottomLevelAS& structure, const KRRhiGeometryDesc* geometries, int count)
{
    static_cast<KRMetalBottomLevelAS&>(structure).rebuild(geometries, count);
}

void KRMetalCommandList::resolve(KRRhiRenderTarget& sourceTarget, KRRhiRenderTarget& destinationTarget, bool colour, bool depth)
{
    auto& source = static_cast<KRMetalRenderTarget&>(sourceTarget);
    auto& destination = static_cast<KRMetalRenderTarget&>(destinationTarget);
    colour = colour && source.colorTexture(0) && destination.colorTexture(0);
    depth = depth && source.depthTexture() && destination.depthTexture();
    if (!colour && !depth)
        return;
    if (colour) {
        source.colorTexture(0)->markUsed();
        destination.colorTexture(0)->markUsed();
    }
    for (const KRMetalRenderTarget* target : {&source, &destination}) {
        if (depth && depthAttachment(*target))
            depthAttachment(*target)->markUsed();
    }
    if (source.passFormats().samples >= 2)
        resolvePass(source, destination, colour, depth);
    else
        copyTargets(source, destination, colour, depth);
}

void KRMetalCommandList::resolvePass(KRMetalRenderTarget& source, KRMetalRenderTarget& destination, bool colour, bool depth)
{
    endEncoder();
    KRMtlRenderPassDescriptor pass;
    if (colour) {
        const KRRhiAttachment& from = source.desc().color[0];
        const KRRhiAttachment& to = destination.desc().color[0];
        pass.colour[0].texture = source.colorTexture(0)->texture();
        pass.colour[0].slice = from.layer;
        pass.colour[0].loadAction = KRMtlLoadAction::Load;
        pass.colour[0].storeAction = KRMtlStoreAction::MultisampleResolve;
        pass.colour[0].resolveTexture = destination.colorTexture(0)->texture();
        pass.colour[0].resolveLevel = to.mip;
        pass.colour[0].resolveSlice = to.layer;
    }
    if (depth) {
        pass.depth.texture = source.depthTexture();
        pass.depth.loadAction = KRMtlLoadAction::Load;
        pass.depth.storeAction = KRMtlStoreAction::MultisampleResolve;
        pass.depth.resolveTexture = destination.depthTexture();
        pass.depth.resolveTakesSample0 = true;
    }
    auto encoder = m_device.commandBuffer().renderCommandEncoder(pass);
    encoder->setLabel("Resolve");
    encoder->endEncoding();
}

void KRMetalCommandList::copyTargets(KRMetalRenderTarget& source, KRMetalRenderTarget& destination, bool colour, bool depth)
{
    KRMtlBlitCommandEncoder& blit = blitEncoder();
    const KRMtlSize size{std::min(source.width(), destination.width()), std::min(source.height(), destination.height()), 1};
    if (colour) {
        const KRRhiAttachment& from = source.desc().color[0];
        const KRRhiAttachment& to = destination.desc().color[0];
        blit.copyTextureToTexture({source.colorTexture(0)->texture(), from.layer, from.mip, {}, size, false},
                                  {destination.colorTexture(0)->texture(), to.layer, to.mip, {}, size, false});
    }
    if (depth)
        blit.copyTextureToTexture({source.depthTexture(), 0, 0, {}, size, false}, {destination.depthTexture(), 0, 0, {}, size, false});
}

void KRMetalCommandList::grabCurrentTarget(KRRhiTexture& destinationTexture, int x, int y, int width, int height)
{
    if (!m_target || !m_target->colorTexture(0))
        return;
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right = std::min(x + width, m_target->width());
    const int bottom = std::min(y + height, m_target->height());
    if (left >= right || top >= bottom)
        return;
    endEncoder();
    KRMetalTexture* source = m_device.metalSwapchain().resolvedColorTexture(*m_target);
    if (!source)
        return;
    auto& destination = static_cast<KRMetalTexture&>(destinationTexture);
    destination.markUsed();
    const KRMtlScissorRect region{static_cast<std::uint64_t>(left), static_cast<std::uint64_t>(top), static_cast<std::uint64_t>(right - left),
                                  static_cast<std::uint64_t>(bottom - top)};
    if (source->texture()->pixelFormat() != destination.texture()->pixelFormat()) {
        drawGrab(*source, destination, region);
        return;
    }
    const KRMtlSize size{right - left, bottom - top, 1};
    blitEncoder().copyTextureToTexture({source->texture(), 0, 0, {left, top, 0}, size, false}, {destination.texture(), 0, 0, {}, size, false});
}

void KRMetalCommandList::drawGrab(KRMetalTexture& source, KRMetalTexture& destination, const KRMtlScissorRect& region)
{
    auto pipeline = m_device.libraries().backendPipeline("kr_copy_vs", "kr_copy_fs", destination.texture()->pixelFormat());
    if (!pipeline)
        return;
    KRMtlRenderPassDescriptor pass;
    pass.colour[0].texture = destination.texture();
    pass.colour[0].loadAction = KRMtlLoadAction::Load;
    pass.colour[0].storeAction = KRMtlStoreAction::Store;
    auto encoder = m_device.commandBuffer().renderCommandEncoder(pass);
    encoder->setLabel("Screen grab");
    encoder->setRenderPipelineState(pipeline);
    encoder->setViewport({0.0, 0.0, static_cast<double>(region.width), static_cast<double>(region.height), 0.0, 1.0});
    encoder->setFragmentTexture(source.texture(), 0);
    const auto sourceWidth = static_cast<float>(source.desc().width);
    const auto sourceHeight = static_cast<float>(source.desc().height);
    const float constants[4] = {static_cast<float>(region.width) / sourceWidth, static_cast<float>(region.height) / sourceHeight,
                                static_cast<float>(region.x) / sourceWidth, static_cast<float>(region.y) / sourceHeight};
    encoder->setFragmentBytes(constants, sizeof constants, 0);
    encoder->drawPrimitives(KRMtlPrimitiveType::Triangle, 0, 3, 1);
    encoder->endEncoding();
}
