#include "rhi/metal/KRMetalDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "rhi/KRRhiImGuiRenderer.h"
#include "rhi/KRRhiPipelineKey.h"
#include "rhi/metal/KRMetalBottomLevelAS.h"
#include "rhi/metal/KRMetalBuffer.h"
#include "rhi/metal/KRMetalCommandList.h"
#include "rhi/metal/KRMetalFormats.h"
#include "rhi/metal/KRMetalOcclusionQuery.h"
#include "rhi/metal/KRMetalPipeline.h"
#include "rhi/metal/KRMetalShaderProgram.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalSwapchain.h"
#include "rhi/metal/KRMetalTexture.h"
#include "rhi/metal/KRMetalTopLevelAS.h"

namespace {

constexpr std::uint64_t profileReportInterval = 600;

// The frame number KR_RHI_CAPTURE names; -1 (off) when it is not set.
long captureFrameRequested()
{
    const char* value = std::getenv("KR_RHI_CAPTURE");
    return value ? std::strtol(value, nullptr, 10) : -1L;
}

const char* encoderStateWord(KRMtlEncoderErrorState state)
{
    switch (state) {
    case KRMtlEncoderErrorState::Faulted: return "faulted";
    case KRMtlEncoderErrorState::Affected: return "affected";
    case KRMtlEncoderErrorState::Pending: return "did not start";
    default: return "unknown";
    }
}

const char* labelOrQuestionMark(const std::string& label)
{
    return label.empty() ? "?" : label.c_str();
}

// One line for each encoder that did not complete, its state as a word or as Metal's number.
void logUnfinishedEncoders(const KRMtlError& error, bool stateAsWord)
{
    for (const KRMtlError::EncoderInfo& encoder : error.encoders) {
        if (encoder.state == KRMtlEncoderErrorState::Completed)
            continue;
        const std::string state = stateAsWord ? encoderStateWord(encoder.state) : std::to_string(static_cast<unsigned>(encoder.state));
        std::printf("[Metal]   encoder \"%s\": %s\n", labelOrQuestionMark(encoder.label), state.c_str());
    }
}

void logPrologueFailure(KRMtlCommandBuffer& buffer, std::uint64_t serial)
{
    if (buffer.status() != KRMtlCommandBufferStatus::Error)
        return;
    const KRMtlError error = buffer.error();
    std::printf("[Metal] the prologue of command buffer %llu failed: %s\n", static_cast<unsigned long long>(serial),
                krmetal::describe(error).c_str());
    logUnfinishedEncoders(error, false);
}

} // namespace

KRMetalDevice::KRMetalDevice(const KRRhiDeviceDesc& desc, std::shared_ptr<KRMtlSystem> system)
    : m_system(std::move(system)), m_captureFrame(captureFrameRequested()), m_states(*this), m_fallbacks(*this), m_libraries(*this)
{
    m_quad.layout = KRRhiFullscreenQuadLayout();
    m_debug = desc.debug || krmetal::debugRequested();
    const bool validationLayer = std::getenv("MTL_DEBUG_LAYER") != nullptr;
    if (krmetal::debugRequested() && !validationLayer)
        std::printf("[Metal] for API validation, launch with MTL_DEBUG_LAYER=1 MTL_SHADER_VALIDATION=1\n");
    m_device = m_system->defaultDevice();
    if (!m_device)
        throw std::runtime_error("[Metal] no device");
    m_queue = m_device->newCommandQueue();
    if (!m_queue)
        throw std::runtime_error("[Metal] no command queue");
    m_queue->setLabel("KR frame queue");
    makeFrameSlots();
    m_zeroBuffer = zeroedBuffer(256, "Zero buffer");
    m_occlusion.setCounts(zeroedBuffer(KRMetalOcclusionSlots::slotCount * sizeof(std::uint64_t), "Occlusion counts"));
    queryCaps();
    std::printf("[Metal] %s (%s)%s\n", m_caps.renderer.c_str(), m_caps.version.c_str(), validationLayer ? ", API validation on" : "");
    m_commandList = std::make_unique<KRMetalCommandList>(*this);
    m_swapchain = std::make_unique<KRMetalSwapchain>(*this, desc, desc.surface.metalLayer ? m_system->layer(desc.surface.metalLayer) : nullptr);
}

KRMetalDevice::~KRMetalDevice()
{
    if (m_commandList && m_commandList->profiling())
        reportProfile();
    if (workPending())
        flush();
    m_pipelines.clear();
    m_quadBuffer.reset();
    m_emptyScene.reset();
    m_placeholderBottomLevel.reset();
    m_placeholderTriangle.reset();
    m_swapchain.reset();
    m_commandList.reset();
    m_libraries.clear();
    m_fallbacks.clear();
    m_states.clear();
    m_occlusion.clear();
}

void KRMetalDevice::makeFrameSlots()
{
    for (FrameSlot& slot : m_slots) {
        slot.ring = m_device->newBuffer(ringBytes, {KRMtlStorageMode::Shared, true});
        if (!slot.ring)
            throw std::runtime_error("[Metal] upload ring");
        slot.ring->setLabel("Upload ring");
        slot.address = static_cast<std::uint8_t*>(slot.ring->contents());
    }
}

std::shared_ptr<KRMtlBuffer> KRMetalDevice::zeroedBuffer(std::size_t length, const char* label)
{
    auto buffer = m_device->newBuffer(length, {});
    if (!buffer)
        throw std::runtime_error(std::string("[Metal] ") + label);
    std::memset(buffer->contents(), 0, length);
    buffer->setLabel(label);
    return buffer;
}

void KRMetalDevice::queryCaps()
{
    m_caps.renderer = m_device->name();
    m_caps.vendor = "Apple";
    m_caps.version = m_device->supportsFamilyApple7() ? "Metal 3, Apple GPU family 7+" : "Metal 3";
    m_caps.tessellation = true;
    m_caps.maxTessLevel = 64;
    m_caps.rayQueries = m_device->supportsRaytracing() && m_device->supportsRaytracingFromRender() == true
        && m_device->argumentBuffersTier2();
    std::printf("[Metal] %s\n", m_caps.rayQueries ? "ray queries available"
                                                  : "no ray queries (ray tracing from render and Tier 2 argument buffers needed)");
    m_caps.rayQueriesMultisampled = false;
    m_caps.maxTextureSize = 16384;
    m_caps.bcTextures = m_caps.rgtcTextures = m_device->supportsBCTextureCompression();
    for (int samples : {8, 4, 2}) {
        if (m_device->supportsTextureSampleCount(samples)) {
            m_caps.maxSamples = samples;
            break;
        }
    }
}

KRRhiSwapchain& KRMetalDevice::swapchain()
{
    return *m_swapchain;
}

KRRhiCommandList& KRMetalDevice::cmd()
{
    return *m_commandList;
}

std::unique_ptr<KRRhiShaderProgram> KRMetalDevice::createProgram(const KRRhiProgramDesc& desc)
{
    return std::make_unique<KRMetalShaderProgram>(*this, desc);
}

std::unique_ptr<KRRhiTexture> KRMetalDevice::createTexture(const KRRhiTextureDesc& desc, const char* label)
{
    return std::make_unique<KRMetalTexture>(*this, desc, label);
}

std::unique_ptr<KRRhiBuffer> KRMetalDevice::createBuffer(const KRRhiBufferDesc& desc, const void* initialData, const char* label)
{
    return std::make_unique<KRMetalBuffer>(*this, desc, initialData, label);
}

KRRhiPipeline& KRMetalDevice::pipeline(const KRRhiPipelineDesc& desc)
{
    const auto* program = static_cast<const KRMetalShaderProgram*>(desc.program);
    const std::uint64_t key = KRRhiPipelineKey::compute(desc, program ? program->serial() : 0).key;
    auto& slot = m_pipelines[key];
    if (!slot)
        slot = std::make_unique<KRMetalPipeline>(*this, desc);
    return *slot;
}

std::unique_ptr<KRRhiRenderTarget> KRMetalDevice::createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label)
{
    const char* name = label ? label : "";
    if (desc.samples > 1 && !m_device->supportsTextureSampleCount(desc.samples)) {
        std::printf("[Metal] render target %s: %d samples unsupported\n", name, desc.samples);
        return nullptr;
    }
    try {
        return std::make_unique<KRMetalRenderTarget>(*this, desc, name);
    } catch (const std::exception& error) {
        std::printf("[Metal] render target %s: %s\n", name, error.what());
        return nullptr;
    }
}

std::unique_ptr<KRRhiOcclusionQuery> KRMetalDevice::createOcclusionQuery(const char*)
{
    return std::make_unique<KRMetalOcclusionQuery>(*this);
}

std::unique_ptr<KRRhiElapsedQuery> KRMetalDevice::createElapsedQuery(const char*)
{
    return std::make_unique<KRMetalElapsedQuery>();
}

std::unique_ptr<KRRhiBottomLevelAS> KRMetalDevice::createBottomLevelAS(const KRRhiGeometryDesc* geometries, int count, const char* label)
{
    if (!m_caps.rayQueries)
        return nullptr;
    return std::make_unique<KRMetalBottomLevelAS>(*this, geometries, count, label, false);
}

std::unique_ptr<KRRhiBottomLevelAS> KRMetalDevice::createDynamicBottomLevelAS(const KRRhiGeometryDesc* geometries, int count,
                                                                              const char* label)
{
    if (!m_caps.rayQueries)
        return nullptr;
    return std::make_unique<KRMetalBottomLevelAS>(*this, geometries, count, label, true);
}

std::unique_ptr<KRRhiTopLevelAS> KRMetalDevice::createTopLevelAS(unsigned capacity, const char* label)
{
    if (!m_caps.rayQueries)
        return nullptr;
    return std::make_unique<KRMetalTopLevelAS>(*this, capacity, label);
}

KRMetalBottomLevelAS& KRMetalDevice::placeholderBottomLevel()
{
    if (!m_placeholderBottomLevel) {
        KRRhiBufferDesc desc;
        desc.size = 36;
        m_placeholderTriangle = std::make_unique<KRMetalBuffer>(*this, desc, nullptr, "Placeholder triangle");
        KRRhiGeometryDesc triangle;
        triangle.vertices = m_placeholderTriangle.get();
        triangle.vertexStride = 12;
        triangle.vertexCount = 3;
        m_placeholderBottomLevel = std::make_unique<KRMetalBottomLevelAS>(*this, &triangle, 1, "Placeholder BLAS", false);
    }
    return *m_placeholderBottomLevel;
}

KRMetalTopLevelAS& KRMetalDevice::emptyScene()
{
    if (!m_emptyScene) {
        m_emptyScene = std::make_unique<KRMetalTopLevelAS>(*this, 1, "Empty ray scene");
        m_emptyScene->build(nullptr, 0);
    }
    return *m_emptyScene;
}

KRRhiFullscreenQuad& KRMetalDevice::fullscreenQuad()
{
    if (!m_quadBuffer) {
        const auto& vertices = KRRhiFullscreenQuadVertices();
        KRRhiBufferDesc desc;
        desc.size = sizeof vertices;
        m_quadBuffer = std::make_unique<KRMetalBuffer>(*this, desc, vertices.data(), "Fullscreen quad");
        m_quad.buffer = m_quadBuffer.get();
    }
    return m_quad;
}

std::unique_ptr<KRRhiImGui> KRMetalDevice::createImGui()
{
    return std::make_unique<KRRhiImGuiRenderer>(*this);
}

bool KRMetalDevice::workPending()
{
    return m_frameCommandBuffer || m_prologueCommandBuffer || completedSerial() < m_submittedSerial;
}

void KRMetalDevice::waitIdle()
{
    if (workPending())
        flush();
}

std::shared_ptr<KRMtlCommandBuffer> KRMetalDevice::newCommandBuffer(const char* kind)
{
    auto buffer = m_queue->commandBuffer(m_debug);
    buffer->setLabel(std::string(kind) + " " + std::to_string(m_submittedSerial + 1));
    return buffer;
}

KRMtlCommandBuffer& KRMetalDevice::commandBuffer()
{
    if (!m_frameCommandBuffer)
        m_frameCommandBuffer = newCommandBuffer("Frame");
    return *m_frameCommandBuffer;
}

KRMtlCommandBuffer& KRMetalDevice::prologueCommandBuffer()
{
    if (!m_prologueCommandBuffer)
        m_prologueCommandBuffer = newCommandBuffer("Prologue");
    return *m_prologueCommandBuffer;
}

KRMtlAccelerationStructureCommandEncoder& KRMetalDevice::prologueBuild(bool fresh)
{
    if (fresh && m_prologueBuild)
        endPrologueEncoders();
    if (!m_prologueBuild) {
        endPrologueEncoders();
        m_prologueBuild = prologueCommandBuffer().accelerationStructureCommandEncoder();
        m_prologueBuild->setLabel("Ray scene builds");
    }
    return *m_prologueBuild;
}

KRMtlBlitCommandEncoder& KRMetalDevice::prologueBlit()
{
    if (m_prologueBlit)
        return *m_prologueBlit;
    endPrologueEncoders();
    m_prologueBlit = prologueCommandBuffer().blitCommandEncoder();
    m_prologueBlit->setLabel("Uploads");
    if (m_commandList->profiling())
        ++m_commandList->counters().prologueUploads;
    return *m_prologueBlit;
}

KRMtlComputeCommandEncoder& KRMetalDevice::prologueCompute()
{
    if (m_prologueCompute)
        return *m_prologueCompute;
    endPrologueEncoders();
    m_prologueCompute = prologueCommandBuffer().computeCommandEncoder();
    m_prologueCompute->setLabel("Tessellation kernels");
    return *m_prologueCompute;
}

void KRMetalDevice::endPrologueEncoders()
{
    if (m_prologueCompute) {
        m_prologueCompute->endEncoding();
        m_prologueCompute.reset();
    }
    if (m_prologueBlit) {
        m_prologueBlit->endEncoding();
        m_prologueBlit.reset();
    }
    if (m_prologueBuild) {
        m_prologueBuild->endEncoding();
        m_prologueBuild.reset();
    }
}

void KRMetalDevice::commitPrologue()
{
    if (!m_prologueCommandBuffer)
        return;
    endPrologueEncoders();
    const std::uint64_t serial = m_submittedSerial + 1;
    m_prologueCommandBuffer->addCompletedHandler([serial](KRMtlCommandBuffer& buffer) { logPrologueFailure(buffer, serial); });
    m_prologueCommandBuffer->commit();
    m_prologueCommandBuffer.reset();
}

std::uint64_t KRMetalDevice::commit(const std::shared_ptr<KRMtlDrawable>& drawable)
{
    commandBuffer();
    commitPrologue();
    m_commandList->endEncoder();
    const std::uint64_t serial = ++m_submittedSerial;
    m_slots[m_currentSlot].serial = serial;
    const bool debug = m_debug;
    m_frameCommandBuffer->addCompletedHandler([this, serial, debug](KRMtlCommandBuffer& buffer) { frameCompleted(buffer, serial, debug); });
    if (drawable)
        m_frameCommandBuffer->presentDrawable(drawable);
    auto committing = std::move(m_frameCommandBuffer);
    committing->commit();
    ++m_commitGeneration;
    return serial;
}

void KRMetalDevice::frameCompleted(KRMtlCommandBuffer& buffer, std::uint64_t serial, bool debug)
{
    if (buffer.status() == KRMtlCommandBufferStatus::Error) {
        const KRMtlError error = buffer.error();
        std::printf("[Metal] command buffer %llu failed: %s\n", static_cast<unsigned long long>(serial), krmetal::describe(error).c_str());
        if (debug)
            logUnfinishedEncoders(error, true);
    }
    std::lock_guard lock(m_serialMutex);
    m_completedSerial = std::max(m_completedSerial, serial);
    m_serialCondition.notify_all();
}

std::uint64_t KRMetalDevice::completedSerial()
{
    std::lock_guard lock(m_serialMutex);
    return m_completedSerial;
}

void KRMetalDevice::waitForSerial(std::uint64_t serial)
{
    std::unique_lock lock(m_serialMutex);
    m_serialCondition.wait(lock, [&] { return m_completedSerial >= serial; });
}

void KRMetalDevice::resetSlot(FrameSlot& slot)
{
    slot.used = 0;
    slot.retained.clear();
}

void KRMetalDevice::flush()
{
    waitForSerial(commit(nullptr));
    for (FrameSlot& slot : m_slots)
        resetSlot(slot);
    if (m_commandList->profiling())
        ++m_commandList->counters().midFrameFlushes;
}

void KRMetalDevice::endFrame(const std::shared_ptr<KRMtlDrawable>& drawable)
{
    commit(drawable);
    ++m_framesEnded;
    captureStep();
    m_currentSlot ^= 1u;
    FrameSlot& slot = m_slots[m_currentSlot];
    if (slot.serial != 0)
        waitForSerial(slot.serial);
    resetSlot(slot);
    countProfiledFrame();
}

KRMetalDevice::UploadSlice KRMetalDevice::upload(std::uint64_t length, std::uint64_t alignment)
{
    FrameSlot& slot = m_slots[m_currentSlot];
    const std::uint64_t offset = (slot.used + alignment - 1) / alignment * alignment;
    if (offset + length > ringBytes) {
        auto large = m_device->newBuffer(std::max<std::uint64_t>(length, 16), {});
        large->setLabel("Large upload");
        return {large, 0, static_cast<std::uint8_t*>(large->contents())};
    }
    slot.used = offset + length;
    return {slot.ring, offset, slot.address + offset};
}

void KRMetalDevice::retainUntilComplete(std::shared_ptr<void> object)
{
    if (object)
        m_slots[m_currentSlot].retained.push_back(std::move(object));
}

void KRMetalDevice::captureStep()
{
    const long frame = m_captureFrame;
    if (frame < 0)
        return;
    KRMtlCaptureManager& manager = m_system->captureManager();
    if (m_capturing) {
        manager.stopCapture();
        m_capturing = false;
        std::printf("[Metal] capture of frame %ld written\n", frame);
        return;
    }
    if (m_framesEnded != static_cast<std::uint64_t>(frame))
        return;
    if (!manager.supportsGpuTraceDocument()) {
        std::printf("[Metal] KR_RHI_CAPTURE needs MTL_CAPTURE_ENABLED=1 in the launch environment\n");
        return;
    }
    const char* folder = std::getenv("KR_RHI_CAPTURE_DIR");
    const std::string path = std::string(folder ? folder : ".") + "/frame-" + std::to_string(frame) + ".gputrace";
    KRMtlError error;
    m_capturing = manager.startCapture(*m_device, path, error);
    if (m_capturing)
        std::printf("[Metal] capturing frame %ld to %s\n", frame, path.c_str());
    else
        std::printf("[Metal] could not capture frame %ld to %s: %s\n", frame, path.c_str(), krmetal::describe(error).c_str());
}

void KRMetalDevice::countProfiledFrame()
{
    if (!m_commandList || !m_commandList->profiling())
        return;
    ++m_profiledFrames;
    if (m_profiledFrames % profileReportInterval == 0)
        reportProfile();
}

void KRMetalDevice::reportProfile()
{
    if (!m_commandList || m_profiledFrames <= m_profiledFramesAtLastReport)
        return;
    const double frames = static_cast<double>(m_profiledFrames - m_profiledFramesAtLastReport);
    KRMetalCommandList::Counters& c = m_commandList->counters();
    const auto perFrame = [frames](std::uint64_t counter) { return static_cast<double>(counter) / frames; };
    std::printf("[Metal] over %.0f frames: %g draws, %g render encoders, %g splits, %g prologue uploads, %g tessellated draws "
                "(%g in order) a frame; mid-frame flushes %llu\n",
                frames, perFrame(c.draws), perFrame(c.renderEncoders), perFrame(c.splits), perFrame(c.prologueUploads),
                perFrame(c.tessellatedDraws), perFrame(c.tessellatedInOrder), static_cast<unsigned long long>(c.midFrameFlushes));
    c = {};
    m_profiledFramesAtLastReport = m_profiledFrames;
}
