// What the Metal stand-in shares among its objects: the test's steering, the records of everything
// made and encoded, and the lock that guards them (command buffers complete on the test's threads).
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rhi/metal/KRMetalApi.h"

namespace krtest {

class StandInBuffer;
class StandInTexture;
class StandInAccelerationStructure;
class StandInCommandBuffer;

// How the stand-in answers; the test sets these before (or between) the calls it steers.
struct MetalSteering {
    int osMajorVersion = 14;
    bool devicePresent = true;
    bool queuePresent = true;
    std::string deviceName = "Stand-in GPU";
    bool familyApple7 = true;
    bool raytracing = false;
    std::optional<bool> raytracingFromRender;
    bool argumentBuffersTier2 = false;
    bool bcTextures = true;
    std::set<int> sampleCounts{1, 2, 4};
    std::optional<bool> float32Filtering = true;
    // Answers no to buffers of this length (the upload rings are 48 MiB).
    std::optional<std::size_t> refuseBufferLength;
    std::function<bool(const KRMtlTextureDescriptor&)> refuseTexture;
    std::function<bool(const KRMtlRenderPipelineDescriptor&)> refusePipeline;
    std::function<bool(const KRMtlComputePipelineDescriptor&)> refuseKernel;
    int threadExecutionWidth = 32;
    // What argument encoders answer.
    std::size_t argumentBufferLength = 48;
    std::size_t argumentBufferAlignment = 16;
    bool refuseLibraries = false;
    std::string refusalDescription = "refused by the stand-in";
    bool knowsPreferredDynamicRange = true;
    bool knowsExtendedDynamicRangeContent = true;
    bool refuseDrawables = false;
    bool captureSupported = true;
    bool captureStarts = true;
    // Command buffers complete as they are committed; off, they wait for complete().
    bool completeOnCommit = true;
    // No records are kept, only counts.
    bool counting = false;
};

struct MetalCommand {
    std::string name;      // "copyBufferToTexture", "setViewport", "buildInstances", ...
    std::string arguments; // the arguments as text, e.g. "Upload ring+0 pitch 8 -> tex slice 0 level 0 at 0,0,0 size 2x2x1"
};

struct MetalEncoderRecord {
    std::string kind; // "blit", "render", "compute" or "structures"
    std::string label;
    KRMtlRenderPassDescriptor pass; // render encoders
    std::vector<MetalCommand> commands;
    bool ended = false;
};

struct MetalCommandBufferRecord {
    std::string label;
    bool encoderExecutionStatus = false;
    std::vector<MetalEncoderRecord> encoders;
    bool presentedDrawable = false;
    int commitIndex = -1; // order among commits; -1 while not committed
    KRMtlCommandBufferStatus status = KRMtlCommandBufferStatus::NotEnqueued;
};

// What the layer was told.
struct MetalLayerRecord {
    bool deviceSet = false;
    KRMtlPixelFormat pixelFormat = KRMtlPixelFormat::BGRA8Unorm;
    std::string colourSpace;
    bool opaque = false;
    bool framebufferOnly = false;
    std::string edr; // "preferredDynamicRange", "wantsExtendedDynamicRangeContent" or empty
    int drawableWidth = 0;
    int drawableHeight = 0;
    int maximumDrawableCount = 0;
    std::optional<bool> displaySync;
    int drawablesGiven = 0;
};

struct MetalCaptureRecord {
    std::vector<std::string> started; // paths
    int stops = 0;
};

struct MetalStandInState {
    std::mutex mutex;
    std::condition_variable changed; // a commit or a completion happened
    MetalSteering steering;
    std::vector<std::shared_ptr<StandInBuffer>> buffers;
    std::vector<std::shared_ptr<StandInTexture>> textures;
    std::vector<KRMtlSamplerDescriptor> samplers;
    std::vector<KRMtlDepthStencilDescriptor> depthStencilStates;
    std::vector<KRMtlRenderPipelineDescriptor> pipelines;
    std::vector<KRMtlComputePipelineDescriptor> kernels;
    std::vector<std::shared_ptr<StandInAccelerationStructure>> structures;
    std::vector<MetalCommand> argumentCommands; // what argument encoders wrote, in order
    int librariesMade = 0;
    int queuesMade = 0;
    std::vector<std::shared_ptr<StandInCommandBuffer>> commandBuffers; // in creation order
    // In commit order; in counting mode only those still waiting for complete().
    std::vector<std::shared_ptr<StandInCommandBuffer>> committed;
    std::size_t commits = 0;
    std::size_t completed = 0;
    MetalCaptureRecord capture;
    MetalLayerRecord layer;
    std::uint64_t calls = 0; // counting mode: every recorded call
};

} // namespace krtest
