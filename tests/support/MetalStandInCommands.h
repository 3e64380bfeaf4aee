// The Metal stand-in's queue, command buffers and encoders. Each command is recorded with its
// arguments as text; copies and pass clears also change the bytes of the resources they name, when
// the command buffer completes (as the GPU would run it). Completion runs the handlers on the thread
// that completes, which the test chooses.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/MetalStandInState.h"

namespace krtest {

class StandInCommandBuffer final : public KRMtlCommandBuffer, public std::enable_shared_from_this<StandInCommandBuffer> {
public:
    // The state keeps the command buffer's record; the queue that makes it keeps the state alive.
    StandInCommandBuffer(MetalStandInState& state, bool encoderExecutionStatus);

    void setLabel(const std::string& label) override;
    std::shared_ptr<KRMtlBlitCommandEncoder> blitCommandEncoder() override;
    std::shared_ptr<KRMtlRenderCommandEncoder> renderCommandEncoder(const KRMtlRenderPassDescriptor& pass) override;
    std::shared_ptr<KRMtlAccelerationStructureCommandEncoder> accelerationStructureCommandEncoder() override;
    std::shared_ptr<KRMtlComputeCommandEncoder> computeCommandEncoder() override;
    void addCompletedHandler(CompletedHandler handler) override;
    void presentDrawable(const std::shared_ptr<KRMtlDrawable>& drawable) override;
    void commit() override;
    KRMtlCommandBufferStatus status() const override;
    KRMtlError error() const override;

    // In counting mode counts a call and answers true: the encoder then describes nothing (so the
    // counting stand-in allocates nothing per call). Otherwise false.
    bool counted();
    // Adds a command to the encoder (none when its name is empty); its effect, which holds what it
    // uses, runs at completion.
    void record(std::size_t encoder, MetalCommand command, std::function<void()> effect);
    void labelEncoder(std::size_t encoder, const std::string& label);
    void endEncoder(std::size_t encoder);
    // Runs the effects (unless the status is an error), then the handlers; called without the lock.
    void complete(KRMtlCommandBufferStatus status, KRMtlError error);

    MetalCommandBufferRecord record() const;

private:
    std::size_t addEncoder(const std::string& kind, const KRMtlRenderPassDescriptor& pass);
    void addEffect(std::function<void()> effect);

    MetalStandInState* m_state;
    MetalCommandBufferRecord m_record;
    std::vector<std::function<void()>> m_effects;
    std::vector<CompletedHandler> m_handlers;
    KRMtlError m_error;
};

class StandInCommandQueue final : public KRMtlCommandQueue {
public:
    explicit StandInCommandQueue(std::shared_ptr<MetalStandInState> state) : m_state(std::move(state)) {}
    void setLabel(const std::string& text) override { label = text; }
    std::shared_ptr<KRMtlCommandBuffer> commandBuffer(bool encoderExecutionStatus) override;

    std::string label;

private:
    std::shared_ptr<MetalStandInState> m_state;
};

} // namespace krtest
