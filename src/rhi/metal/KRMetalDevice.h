// The Metal device: one Metal device and command queue, each frame recorded into one command buffer
// after an optional prologue (uploads that must run before the frame's draws), serial numbers for
// submitted frames, at most two frames in flight, all CPU data staged through a per-frame upload
// ring, and the device-wide caches the other Metal classes draw on. Used from the thread that made
// it; only the command-buffer completion handlers run elsewhere.
#pragma once
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"
#include "rhi/metal/KRMetalFallbackTextures.h"
#include "rhi/metal/KRMetalLibraries.h"
#include "rhi/metal/KRMetalOcclusionSlots.h"
#include "rhi/metal/KRMetalStateCache.h"

class KRMetalBottomLevelAS;
class KRMetalBuffer;
class KRMetalTopLevelAS;
class KRMetalCommandList;
class KRMetalSwapchain;

class KRMetalDevice final : public KRRhiDevice {
public:
    // Where an upload's bytes go: a buffer, the byte offset in it and the CPU address of that offset.
    struct UploadSlice {
        std::shared_ptr<KRMtlBuffer> buffer;
        std::uint64_t offset = 0;
        std::uint8_t* address = nullptr;
    };

    static constexpr std::uint64_t ringBytes = 48ull * 1024 * 1024;

    // Throws when the device, its queue or an upload ring cannot be made.
    KRMetalDevice(const KRRhiDeviceDesc& desc, std::shared_ptr<KRMtlSystem> system);
    ~KRMetalDevice() override;

    KRRhiBackend backend() const override { return KRRhiBackend::metal; }
    const KRRhiCaps& caps() const override { return m_caps; }
    KRRhiSwapchain& swapchain() override;
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override;
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* initialData, const char* label) override;
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override;
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) override;
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* label) override;
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* label) override;
    // None unless the device can run ray queries.
    std::unique_ptr<KRRhiBottomLevelAS> createBottomLevelAS(const KRRhiGeometryDesc* geometries, int count, const char* label) override;
    std::unique_ptr<KRRhiTopLevelAS> createTopLevelAS(unsigned capacity, const char* label) override;
    std::unique_ptr<KRRhiBottomLevelAS> createDynamicBottomLevelAS(const KRRhiGeometryDesc* geometries, int count,
                                                                   const char* label) override;
    KRRhiCommandList& cmd() override;
    KRRhiFullscreenQuad& fullscreenQuad() override;
    void waitIdle() override;
    std::unique_ptr<KRRhiImGui> createImGui() override;

    KRMtlDevice& mtl() { return *m_device; }
    const std::shared_ptr<KRMtlDevice>& mtlShared() const { return m_device; }
    KRMtlCommandQueue& queue() { return *m_queue; }
    KRMetalCommandList& commandList() { return *m_commandList; }
    KRMetalSwapchain& metalSwapchain() { return *m_swapchain; }
    // The frame's command buffer, made on first use.
    KRMtlCommandBuffer& commandBuffer();
    // The blit encoder of the prologue, which the GPU runs before the frame.
    KRMtlBlitCommandEncoder& prologueBlit();
    // The prologue's compute encoder, for tessellation kernels that read nothing the frame has drawn.
    KRMtlComputeCommandEncoder& prologueCompute();
    // The prologue's structure-building encoder; fresh asks for a new one after every build so far.
    KRMtlAccelerationStructureCommandEncoder& prologueBuild(bool fresh);
    // One degenerate triangle, and a scene holding only an instance of it that no ray hits.
    KRMetalBottomLevelAS& placeholderBottomLevel();
    KRMetalTopLevelAS& emptyScene();
    // Commits the prologue and the frame (presenting the drawable, if any); gives the frame's serial.
    std::uint64_t commit(const std::shared_ptr<KRMtlDrawable>& drawable);
    // Commits what is recorded and waits until the GPU has finished it.
    void flush();
    // Commits the frame and waits, when needed, so that at most two frames are in flight.
    void endFrame(const std::shared_ptr<KRMtlDrawable>& drawable);
    // Bytes of the current frame's upload ring; a separate "Large upload" buffer when they don't fit.
    UploadSlice upload(std::uint64_t length, std::uint64_t alignment);
    // 256 zero bytes that vertex inputs and storage with nothing bound read.
    const std::shared_ptr<KRMtlBuffer>& zeroBuffer() const { return m_zeroBuffer; }
    // Keeps the object alive until the frame being recorded has completed.
    void retainUntilComplete(std::shared_ptr<void> object);

    std::uint64_t submittedSerial() const { return m_submittedSerial; }
    std::uint64_t completedSerial();
    std::uint32_t commitGeneration() const { return m_commitGeneration; }
    std::uint64_t framesEnded() const { return m_framesEnded; }
    std::uint64_t ringUsed() const { return m_slots[m_currentSlot].used; }
    std::uint32_t currentSlot() const { return m_currentSlot; }

    KRMetalStateCache& states() { return m_states; }
    KRMetalFallbackTextures& fallbackTextures() { return m_fallbacks; }
    KRMetalLibraries& libraries() { return m_libraries; }
    KRMetalOcclusionSlots& occlusionSlots() { return m_occlusion; }

private:
    struct FrameSlot {
        std::shared_ptr<KRMtlBuffer> ring;
        std::uint8_t* address = nullptr;
        std::uint64_t used = 0;
        std::uint64_t serial = 0;
        std::vector<std::shared_ptr<void>> retained;
    };

    std::shared_ptr<KRMtlCommandBuffer> newCommandBuffer(const char* kind);
    KRMtlCommandBuffer& prologueCommandBuffer();
    void endPrologueEncoders();
    void commitPrologue();
    void frameCompleted(KRMtlCommandBuffer& buffer, std::uint64_t serial, bool debug);
    void waitForSerial(std::uint64_t serial);
    void resetSlot(FrameSlot& slot);
    bool workPending();
    void queryCaps();
    void makeFrameSlots();
    std::shared_ptr<KRMtlBuffer> zeroedBuffer(std::size_t length, const char* label);
    void captureStep();
    void countProfiledFrame();
    void reportProfile();

    std::shared_ptr<KRMtlSystem> m_system;
    long m_captureFrame; // the frame to capture, read once at construction; negative when off
    std::uint64_t m_framesEnded = 0;
    bool m_capturing = false;
    std::uint64_t m_profiledFrames = 0;
    std::uint64_t m_profiledFramesAtLastReport = 0;
    KRRhiCaps m_caps;
    bool m_debug = false;
    std::shared_ptr<KRMtlDevice> m_device;
    std::shared_ptr<KRMtlCommandQueue> m_queue;
    std::shared_ptr<KRMtlCommandBuffer> m_frameCommandBuffer;
    std::shared_ptr<KRMtlCommandBuffer> m_prologueCommandBuffer;
    std::shared_ptr<KRMtlBlitCommandEncoder> m_prologueBlit;
    std::shared_ptr<KRMtlAccelerationStructureCommandEncoder> m_prologueBuild;
    std::shared_ptr<KRMtlComputeCommandEncoder> m_prologueCompute;
    std::unique_ptr<KRMetalBuffer> m_placeholderTriangle;
    std::unique_ptr<KRMetalBottomLevelAS> m_placeholderBottomLevel;
    std::unique_ptr<KRMetalTopLevelAS> m_emptyScene;
    std::shared_ptr<KRMtlBuffer> m_zeroBuffer;
    std::array<FrameSlot, 2> m_slots;
    std::uint32_t m_currentSlot = 0;
    std::uint32_t m_commitGeneration = 1;
    std::uint64_t m_submittedSerial = 0;
    std::mutex m_serialMutex;
    std::condition_variable m_serialCondition;
    std::uint64_t m_completedSerial = 0;
    KRMetalStateCache m_states;
    KRMetalOcclusionSlots m_occlusion;
    KRMetalFallbackTextures m_fallbacks;
    KRMetalLibraries m_libraries;
    std::unique_ptr<KRMetalCommandList> m_commandList;
    std::unique_ptr<KRMetalSwapchain> m_swapchain;
    std::unordered_map<std::uint64_t, std::unique_ptr<KRRhiPipeline>> m_pipelines;
    std::unique_ptr<KRMetalBuffer> m_quadBuffer;
    KRRhiFullscreenQuad m_quad;
};
