// A pipeline description cached by the Metal device under its key. Metal wants the target's pixel
// formats inside a pipeline state, so states are made on demand, one per pass-format key, and kept
// (a refused one as null, reported once). Shader inputs the vertex layout leaves out read zeros from
// vertex buffer slot 30, where the command list binds the device's zero buffer.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;
class KRMetalShaderProgram;
struct KRMetalPassFormats;

class KRMetalPipeline final : public KRRhiPipeline {
public:
    // A compute kernel of the tessellation path: its state (null when missing or refused) and the byte
    // sizes of one record of its outputs at buffer indexes 28 and 27.
    struct Kernel {
        std::shared_ptr<KRMtlComputePipelineState> state;
        std::uint64_t outputSize = 0;
        std::uint64_t patchOutputSize = 0;
    };

    static constexpr std::uint64_t zeroInputSlot = 30;

    KRMetalPipeline(KRMetalDevice& device, const KRRhiPipelineDesc& desc);

    const KRRhiPipelineDesc& desc() const override { return m_desc; }
    const KRRhiFixedFunction& fixedFunction() const { return m_fixedFunction; }
    KRMtlPrimitiveType primitive() const { return m_primitive; }
    bool tessellated() const { return m_tessellated; }
    bool readsZeroInputs() const { return m_readsZeroInputs; }
    const KRMtlVertexDescriptor& vertexDescriptor() const { return m_vertexDescriptor; }
    // Null when Metal refused the state for these formats (or the pipeline has no program).
    const std::shared_ptr<KRMtlRenderPipelineState>& state(const KRMetalPassFormats& formats);
    // The kernel writing one record per vertex and instance, for index bits 0, 16 or 32; built once.
    const Kernel& tessVertex(int indexBits);
    // The kernel writing the control points, patch records and factors of each patch; built once.
    const Kernel& tessControl();

private:
    void readTopology();
    void addLayoutAttributes(std::uint32_t& providedLocations, std::uint32_t& usedSlots);
    void addLayouts(std::uint32_t usedSlots);
    void addZeroInputs(std::uint32_t providedLocations);
    std::shared_ptr<KRMtlRenderPipelineState> makeState(const KRMetalPassFormats& formats) const;
    KRMtlBlendState blendFor(KRMtlPixelFormat format) const;
    KRMtlStageInputDescriptor stageInput(int indexBits) const;
    // Reported (and empty) when the function is missing or Metal refuses it.
    Kernel buildKernel(const std::shared_ptr<KRMtlFunction>& function, std::optional<KRMtlStageInputDescriptor> stageInput,
                       const char* kind) const;

    KRMetalDevice& m_device;
    KRRhiPipelineDesc m_desc;
    KRMetalShaderProgram* m_program = nullptr;
    KRRhiFixedFunction m_fixedFunction;
    KRMtlPrimitiveType m_primitive = KRMtlPrimitiveType::Triangle;
    KRMtlVertexDescriptor m_vertexDescriptor;
    bool m_readsZeroInputs = false;
    bool m_tessellated = false;
    std::unordered_map<std::uint64_t, std::shared_ptr<KRMtlRenderPipelineState>> m_states;
    std::unordered_map<int, Kernel> m_vertexKernels;
    Kernel m_controlKernel;
    bool m_controlKernelBuilt = false;
};
