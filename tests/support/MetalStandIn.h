// A stand-in for the platform's Metal, on which the Metal back end runs in tests (install it with
// KRMetalInstall). It records every object made with its descriptor, every command buffer with its
// encoders and their commands in order, and what argument encoders write; buffers and textures hold
// real bytes that copies and pass clears change when a command buffer completes. The test steers
// it: what the system and the device answer, what they and the layer refuse, and when command
// buffers complete (as committed, or when told, from any thread, with a status). In counting mode
// it keeps no records, only a count of calls.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "support/MetalStandInCommands.h"
#include "support/MetalStandInLayer.h"
#include "support/MetalStandInResources.h"
#include "support/MetalStandInState.h"

namespace krtest {

class MetalStandIn final : public KRMtlSystem {
public:
    MetalStandIn();
    ~MetalStandIn() override;

    int operatingSystemMajorVersion() const override;
    std::shared_ptr<KRMtlDevice> defaultDevice() override;
    KRMtlCaptureManager& captureManager() override;
    std::shared_ptr<KRMtlLayer> layer(CAMetalLayer* handle) override;

    // The handle of the stand-in's one layer, for a surface's metalLayer.
    CAMetalLayer* layerHandle() const;
    MetalLayerRecord layerRecord() const;

    // Set before the calls it should steer; not while command buffers complete on other threads.
    MetalSteering& steering() { return m_state->steering; }

    std::vector<MetalCommandBufferRecord> commandBuffers() const; // in creation order
    std::vector<MetalCommandBufferRecord> commits() const;        // in commit order
    std::vector<std::string> commitLabels() const;
    // The command buffer committed last (an empty record when there is none).
    MetalCommandBufferRecord lastCommit() const;
    // The last buffer or texture made with the label; null when there is none.
    std::shared_ptr<StandInBuffer> buffer(const std::string& label) const;
    std::shared_ptr<StandInTexture> texture(const std::string& label) const;
    std::vector<std::shared_ptr<StandInBuffer>> buffers() const;
    std::vector<std::shared_ptr<StandInTexture>> textures() const;
    std::vector<KRMtlSamplerDescriptor> samplers() const;
    std::vector<KRMtlDepthStencilDescriptor> depthStencilStates() const;
    std::vector<KRMtlRenderPipelineDescriptor> pipelines() const;
    std::vector<KRMtlComputePipelineDescriptor> kernels() const;
    std::vector<std::shared_ptr<StandInAccelerationStructure>> structures() const;
    std::vector<MetalCommand> argumentCommands() const;
    int librariesMade() const;
    int queuesMade() const;
    MetalCaptureRecord capture() const;
    std::uint64_t calls() const;

    // Completes the committed command buffer with the label (runs its effects and handlers here).
    void complete(const std::string& label, KRMtlCommandBufferStatus status = KRMtlCommandBufferStatus::Completed,
                  KRMtlError error = {});
    // Completes every committed command buffer not yet completed, in commit order.
    void completeAll();
    // Blocks until that many command buffers were committed; false after a generous bound.
    bool waitForCommits(std::size_t count) const;
    std::size_t completedCount() const;

private:
    std::shared_ptr<MetalStandInState> m_state;
    std::unique_ptr<KRMtlCaptureManager> m_capture;
    std::shared_ptr<StandInLayer> m_layer;
};

} // namespace krtest
