// What is bound on the open render encoder, so that a call setting the same value again sends nothing.
// It lives as long as one render encoder: the command list resets it when it opens another.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <set>

#include "rhi/KRRhiTypes.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalTopLevelAS;

class KRMetalEncoderCache {
public:
    static constexpr int slots = 31;       // buffer and texture slots 0..30
    static constexpr int samplerSlots = 16; // sampler slots 0..15

    void reset() { *this = KRMetalEncoderCache(); }
    void pipelineState(KRMtlRenderCommandEncoder& encoder, const std::shared_ptr<KRMtlRenderPipelineState>& state);
    void depthStencilState(KRMtlRenderCommandEncoder& encoder, const std::shared_ptr<KRMtlDepthStencilState>& state);
    // Cull mode, winding, depth bias and fill mode of the block (lines also under wireframe).
    void fixedFunction(KRMtlRenderCommandEncoder& encoder, const KRRhiFixedFunction& block, bool wireframe);
    // Slots above 30 are ignored; samplers are bound for slots up to 15 only.
    void texture(KRMtlRenderCommandEncoder& encoder, bool fragment, int slot, const std::shared_ptr<KRMtlTexture>& texture,
                 const std::shared_ptr<KRMtlSamplerState>& sampler);
    // Slots above 30 and null buffers are ignored; the same buffer at another offset sends the offset
    // only. A fragment buffer takes the place of a scene bound to the slot.
    void buffer(KRMtlRenderCommandEncoder& encoder, bool fragment, int slot, const std::shared_ptr<KRMtlBuffer>& buffer, std::uint64_t offset);
    // A scene's structure in a fragment buffer slot, in place of a buffer bound there.
    void scene(KRMtlRenderCommandEncoder& encoder, int slot, const std::shared_ptr<KRMtlAccelerationStructure>& structure);
    // True the first time the scene is met on this encoder (its bottom levels are to be declared).
    bool firstUse(const KRMetalTopLevelAS& scene) { return m_residentScenes.insert(&scene).second; }
    // The scene was rebuilt: its bottom levels are to be declared again.
    void forgetUse(const KRMetalTopLevelAS& scene) { m_residentScenes.erase(&scene); }

private:
    template <typename T>
    using PerStage = std::array<std::array<std::shared_ptr<T>, slots>, 2>;

    std::shared_ptr<KRMtlRenderPipelineState> m_pipelineState;
    std::shared_ptr<KRMtlDepthStencilState> m_depthStencilState;
    bool m_fixedFunctionValid = false;
    KRRhiFixedFunction m_fixedFunction;
    bool m_wireframe = false;
    PerStage<KRMtlTexture> m_textures{};
    PerStage<KRMtlSamplerState> m_samplers{};
    PerStage<KRMtlBuffer> m_buffers{};
    std::array<std::array<std::uint64_t, slots>, 2> m_offsets{};
    std::array<std::shared_ptr<KRMtlAccelerationStructure>, slots> m_scenes{};
    std::set<const KRMetalTopLevelAS*> m_residentScenes;
};
