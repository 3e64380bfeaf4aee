// The Metal device's sampler and depth-stencil states, made once per distinct description and kept
// for the device's life.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "rhi/KRRhiTypes.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalStateCache {
public:
    explicit KRMetalStateCache(KRMetalDevice& owner) : m_owner(owner) {}

    const std::shared_ptr<KRMtlSamplerState>& samplerFor(const KRRhiSamplerDesc& desc);
    // Linear filtering without mips, repeating.
    const std::shared_ptr<KRMtlSamplerState>& defaultSampler();
    // Without depth the state is the same whatever the depth state says.
    // Asked for every draw: the state is handed out without a copy.
    const std::shared_ptr<KRMtlDepthStencilState>& depthStencilState(const KRRhiDepthState& depth, bool targetHasDepth);
    void clear();

    static std::uint64_t samplerKey(const KRRhiSamplerDesc& desc);
    static KRMtlSamplerDescriptor samplerDescriptor(const KRRhiSamplerDesc& desc);

private:
    KRMetalDevice& m_owner;
    std::unordered_map<std::uint64_t, std::shared_ptr<KRMtlSamplerState>> m_samplers;
    std::unordered_map<std::uint64_t, std::shared_ptr<KRMtlDepthStencilState>> m_depthStencilStates;
};
