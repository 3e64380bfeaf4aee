#include "support/MetalStandIn.h"

#include <chrono>

namespace krtest {

namespace {

class StandInCaptureManager final : public KRMtlCaptureManager {
public:
    explicit StandInCaptureManager(std::shared_ptr<MetalStandInState> state) : m_state(std::move(state)) {}

    bool supportsGpuTraceDocument() const override { return m_state->steering.captureSupported; }

    bool startCapture(KRMtlDevice&, const std::string& path, KRMtlError& error) override
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->steering.captureStarts) {
            error.description = m_state->steering.refusalDescription;
            return false;
        }
        m_state->capture.started.push_back(path);
        return true;
    }

    void stopCapture() override
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->capture.stops;
    }

private:
    std::shared_ptr<MetalStandInState> m_state;
};

class StandInDevice final : public KRMtlDevice {
public:
    explicit StandInDevice(std::shared_ptr<MetalStandInState> state) : m_state(std::move(state)) {}

    void setLabel(const std::string&) override {}
    std::string name() const override { return steering().deviceName; }
    bool supportsFamilyApple7() const override { return steering().familyApple7; }
    bool supportsRaytracing() const override { return steering().raytracing; }
    std::optional<bool> supportsRaytracingFromRender() const override { return steering().raytracingFromRender; }
    bool argumentBuffersTier2() const override { return steering().argumentBuffersTier2; }
    bool supportsBCTextureCompression() const override { return steering().bcTextures; }
    bool supportsTextureSampleCount(int samples) const override { return steering().sampleCounts.count(samples) != 0; }
    std::optional<bool> supports32BitFloatFiltering() const override { return steering().float32Filtering; }

    std::shared_ptr<KRMtlCommandQueue> newCommandQueue() override
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->steering.queuePresent)
            return nullptr;
        ++m_state->queuesMade;
        return std::make_shared<StandInCommandQueue>(m_state);
    }

    std::shared_ptr<KRMtlBuffer> newBuffer(std::size_t length, KRMtlBufferOptions options) override
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->steering.refuseBufferLength == length)
            return nullptr;
        auto buffer = std::make_shared<StandInBuffer>(length, options);
        keep(m_state->buffers, buffer);
        return buffer;
    }

    std::shared_ptr<KRMtlTexture> newTexture(const KRMtlTextureDescriptor& descriptor) override
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->steering.refuseTexture && m_state->steering.refuseTexture(descriptor))
            return nullptr;
        auto texture = std::make_shared<StandInTexture>(descriptor);
        keep(m_state->textures, texture);
        return texture;
    }

    std::shared_ptr<KRMtlSamplerState> newSamplerState(const KRMtlSamplerDescriptor& descriptor) override
    {
        std::lock_guard lock(m_state->mutex);
        keep(m_state->samplers, descriptor);
        return std::make_shared<StandInSamplerState>();
    }

    std::shared_ptr<KRMtlDepthStencilState> newDepthStencilState(const KRMtlDepthStencilDescriptor& descriptor) override
    {
        std::lock_guard lock(m_state->mutex);
        keep(m_state->depthStencilStates, descriptor);
        return std::make_shared<StandInDepthStencilState>();
    }

    std::shared_ptr<KRMtlLibrary> newLibrary(const std::uint8_t* bytes, std::size_t size, KRMtlError& error) override
    {
        std::lock_guard lock(m_state->mutex);
        auto library = m_state->steering.refuseLibraries ? nullptr : StandInLibrary::parse(m_state, bytes, size);
        if (!library) {
            error.description = m_state->steering.refusalDescription;
            return nullptr;
        }
        ++m_state->librariesMade;
        return library;
    }

    std::shared_ptr<KRMtlRenderPipelineState> newRenderPipelineState(const KRMtlRenderPipelineDescriptor& descriptor, KRMtlError& error) override
    {
        std::lock_guard lock(m_state->mutex);
        keep(m_state->pipelines, descriptor);
        if ((m_state->steering.refusePipeline && m_state->steering.refusePipeline(descriptor)) || !descriptor.vertexFunction
            || !descriptor.fragmentFunction) {
            error.description = m_state->steering.refusalDescription;
            return nullptr;
        }
        return std::make_shared<StandInRenderPipelineState>(descriptor.label);
    }

    std::shared_ptr<KRMtlComputePipelineState> newComputePipelineState(const KRMtlComputePipelineDescriptor& descriptor,
                                                                       KRMtlComputeReflection& reflection, KRMtlError& error) override
    {
        std::lock_guard lock(m_state->mutex);
        keep(m_state->kernels, descriptor);
        if ((m_state->steering.refuseKernel && m_state->steering.refuseKernel(descriptor)) || !descriptor.function) {
            error.description = m_state->steering.refusalDescription;
            return nullptr;
        }
        const auto& function = static_cast<const StandInFunction&>(*descriptor.function);
        reflection.buffers = {{27, function.patchOutputSize}, {28, function.outputSize}};
        return std::make_shared<StandInComputePipelineState>(descriptor.label, m_state->steering.threadExecutionWidth);
    }

    KRMtlStructureSizes accelerationStructureSizes(const KRMtlPrimitiveStructureDescriptor& descriptor) override
    {
        return StandInAccelerationStructure::sizesFor(descriptor);
    }

    KRMtlStructureSizes accelerationStructureSizes(const KRMtlInstanceStructureDescriptor& descriptor) override
    {
        return StandInAccelerationStructure::sizesFor(descriptor);
    }

    std::shared_ptr<KRMtlAccelerationStructure> newAccelerationStructure(std::size_t size) override
    {
        std::lock_guard lock(m_state->mutex);
        auto structure = std::make_shared<StandInAccelerationStructure>(size);
        keep(m_state->structures, structure);
        return structure;
    }

private:
    const MetalSteering& steering() const { return m_state->steering; }

    template <typename Record>
    void keep(std::vector<Record>& records, const Record& record)
    {
        if (m_state->steering.counting)
            ++m_state->calls;
        else
            records.push_back(record);
    }

    std::shared_ptr<MetalStandInState> m_state;
};

template <typename Resource>
std::shared_ptr<Resource> lastLabelled(const std::vector<std::shared_ptr<Resource>>& resources, const std::string& label)
{
    for (auto it = resources.rbegin(); it != resources.rend(); ++it) {
        if ((*it)->label == label)
            return *it;
    }
    return nullptr;
}

} // namespace

MetalStandIn::MetalStandIn()
    : m_state(std::make_shared<MetalStandInState>()), m_capture(std::make_unique<StandInCaptureManager>(m_state)),
      m_layer(std::make_shared<StandInLayer>(m_state))
{
}

MetalStandIn::~MetalStandIn() = default;

int MetalStandIn::operatingSystemMajorVersion() const
{
    return m_state->steering.osMajorVersion;
}

std::shared_ptr<KRMtlDevice> MetalStandIn::defaultDevice()
{
    if (!m_state->steering.devicePresent)
        return nullptr;
    return std::make_shared<StandInDevice>(m_state);
}

KRMtlCaptureManager& MetalStandIn::captureManager()
{
    return *m_capture;
}

std::shared_ptr<KRMtlLayer> MetalStandIn::layer(CAMetalLayer* handle)
{
    return handle == layerHandle() ? m_layer : nullptr;
}

CAMetalLayer* MetalStandIn::layerHandle() const
{
    return reinterpret_cast<CAMetalLayer*>(m_layer.get());
}

MetalLayerRecord MetalStandIn::layerRecord() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->layer;
}

std::vector<MetalCommandBufferRecord> MetalStandIn::commandBuffers() const
{
    std::vector<std::shared_ptr<StandInCommandBuffer>> buffers;
    {
        std::lock_guard lock(m_state->mutex);
        buffers = m_state->commandBuffers;
    }
    std::vector<MetalCommandBufferRecord> records;
    for (const auto& buffer : buffers)
        records.push_back(buffer->record());
    return records;
}

std::vector<MetalCommandBufferRecord> MetalStandIn::commits() const
{
    std::vector<std::shared_ptr<StandInCommandBuffer>> buffers;
    {
        std::lock_guard lock(m_state->mutex);
        buffers = m_state->committed;
    }
    std::vector<MetalCommandBufferRecord> records;
    for (const auto& buffer : buffers)
        records.push_back(buffer->record());
    return records;
}

std::vector<std::string> MetalStandIn::commitLabels() const
{
    std::vector<std::string> labels;
    for (const MetalCommandBufferRecord& record : commits())
        labels.push_back(record.label);
    return labels;
}

MetalCommandBufferRecord MetalStandIn::lastCommit() const
{
    std::shared_ptr<StandInCommandBuffer> last;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->committed.empty())
            return {};
        last = m_state->committed.back();
    }
    return last->record();
}

std::shared_ptr<StandInBuffer> MetalStandIn::buffer(const std::string& label) const
{
    std::lock_guard lock(m_state->mutex);
    return lastLabelled(m_state->buffers, label);
}

std::shared_ptr<StandInTexture> MetalStandIn::texture(const std::string& label) const
{
    std::lock_guard lock(m_state->mutex);
    return lastLabelled(m_state->textures, label);
}

std::vector<std::shared_ptr<StandInBuffer>> MetalStandIn::buffers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->buffers;
}

std::vector<std::shared_ptr<StandInTexture>> MetalStandIn::textures() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->textures;
}

std::vector<KRMtlSamplerDescriptor> MetalStandIn::samplers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->samplers;
}

std::vector<KRMtlDepthStencilDescriptor> MetalStandIn::depthStencilStates() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->depthStencilStates;
}

std::vector<KRMtlComputePipelineDescriptor> MetalStandIn::kernels() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->kernels;
}

std::vector<KRMtlRenderPipelineDescriptor> MetalStandIn::pipelines() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->pipelines;
}

std::vector<std::shared_ptr<StandInAccelerationStructure>> MetalStandIn::structures() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->structures;
}

std::vector<MetalCommand> MetalStandIn::argumentCommands() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->argumentCommands;
}

int MetalStandIn::librariesMade() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->librariesMade;
}

int MetalStandIn::queuesMade() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->queuesMade;
}

MetalCaptureRecord MetalStandIn::capture() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->capture;
}

std::uint64_t MetalStandIn::calls() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->calls;
}

void MetalStandIn::complete(const std::string& label, KRMtlCommandBufferStatus status, KRMtlError error)
{
    for (const auto& buffer : [&] {
             std::lock_guard lock(m_state->mutex);
             return m_state->committed;
         }()) {
        const MetalCommandBufferRecord record = buffer->record();
        if (record.label == label && record.status == KRMtlCommandBufferStatus::Committed) {
            buffer->complete(status, std::move(error));
            return;
        }
    }
}

void MetalStandIn::completeAll()
{
    std::vector<std::shared_ptr<StandInCommandBuffer>> buffers;
    {
        std::lock_guard lock(m_state->mutex);
        buffers = m_state->committed;
    }
    for (const auto& buffer : buffers) {
        if (buffer->status() == KRMtlCommandBufferStatus::Committed)
            buffer->complete(KRMtlCommandBufferStatus::Completed, {});
    }
}

bool MetalStandIn::waitForCommits(std::size_t count) const
{
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_state->commits >= count; });
}

std::size_t MetalStandIn::completedCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->completed;
}

} // namespace krtest
