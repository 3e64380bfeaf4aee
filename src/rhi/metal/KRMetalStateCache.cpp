#include "rhi/metal/KRMetalStateCache.h"

#include <algorithm>

#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalFormats.h"

namespace {

constexpr std::uint64_t samplerKeySeed = 0x14650fb0739d0383ull;
constexpr std::uint64_t samplerKeyPrime = 0x100000001b3ull;

void mixSigned(std::uint64_t& hash, std::int32_t value)
{
    hash = (hash ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(value))) * samplerKeyPrime;
}

KRMtlAddressMode addressMode(int wrap)
{
    switch (wrap) {
    case 1: return KRMtlAddressMode::ClampToEdge;
    case 2: return KRMtlAddressMode::MirrorRepeat;
    case 3: return KRMtlAddressMode::ClampToBorderColor;
    default: return KRMtlAddressMode::Repeat;
    }
}

KRMtlSamplerFilter filter(int value)
{
    return value == 1 ? KRMtlSamplerFilter::Linear : KRMtlSamplerFilter::Nearest;
}

KRMtlMipFilter mipFilter(int value)
{
    if (value == 0)
        return KRMtlMipFilter::NotMipmapped;
    return value == 1 ? KRMtlMipFilter::Nearest : KRMtlMipFilter::Linear;
}

} // namespace

std::uint64_t KRMetalStateCache::samplerKey(const KRRhiSamplerDesc& desc)
{
    std::uint64_t hash = samplerKeySeed;
    for (int field : {desc.minFilter, desc.magFilter, desc.mipFilter, desc.wrapS, desc.wrapT, desc.wrapR, desc.borderColor})
        mixSigned(hash, field);
    const float anisotropy = std::max(desc.maxAnisotropy * 4.0f, 0.0f);
    hash = (hash ^ static_cast<std::uint64_t>(anisotropy)) * samplerKeyPrime;
    hash = (hash ^ static_cast<std::uint64_t>(desc.compare ? 1 : 0)) * samplerKeyPrime;
    mixSigned(hash, desc.maxLevel + 1);
    return hash;
}

KRMtlSamplerDescriptor KRMetalStateCache::samplerDescriptor(const KRRhiSamplerDesc& desc)
{
    KRMtlSamplerDescriptor descriptor;
    descriptor.minFilter = filter(desc.minFilter);
    descriptor.magFilter = filter(desc.magFilter);
    descriptor.mipFilter = mipFilter(desc.mipFilter);
    descriptor.sAddress = addressMode(desc.wrapS);
    descriptor.tAddress = addressMode(desc.wrapT);
    descriptor.rAddress = addressMode(desc.wrapR);
    if (desc.borderColor >= 0 && desc.borderColor < 3)
        descriptor.borderColor = static_cast<KRMtlBorderColor>(desc.borderColor);
    descriptor.maxAnisotropy = static_cast<int>(std::clamp(desc.maxAnisotropy, 1.0f, 16.0f));
    if (desc.compare)
        descriptor.compare = KRMtlCompareFunction::LessEqual;
    if (desc.maxLevel >= 0)
        descriptor.lodMaxClamp = static_cast<float>(desc.maxLevel);
    descriptor.supportArgumentBuffers = true;
    return descriptor;
}

const std::shared_ptr<KRMtlSamplerState>& KRMetalStateCache::samplerFor(const KRRhiSamplerDesc& desc)
{
    const std::uint64_t key = samplerKey(desc);
    auto found = m_samplers.find(key);
    if (found != m_samplers.end())
        return found->second;
    return m_samplers.emplace(key, m_owner.mtl().newSamplerState(samplerDescriptor(desc))).first->second;
}

const std::shared_ptr<KRMtlSamplerState>& KRMetalStateCache::defaultSampler()
{
    KRRhiSamplerDesc desc;
    desc.minFilter = 1;
    desc.magFilter = 1;
    desc.mipFilter = 0;
    desc.wrapS = desc.wrapT = desc.wrapR = 0;
    desc.borderColor = 0;
    desc.maxAnisotropy = 1.0f;
    desc.compare = false;
    desc.maxLevel = -1;
    return samplerFor(desc);
}

const std::shared_ptr<KRMtlDepthStencilState>& KRMetalStateCache::depthStencilState(const KRRhiDepthState& depth, bool targetHasDepth)
{
    const std::uint64_t key = targetHasDepth
        ? std::uint64_t{depth.test} + 2 * std::uint64_t{depth.write} + 4 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(depth.compare))
        : 65535;
    auto found = m_depthStencilStates.find(key);
    if (found != m_depthStencilStates.end())
        return found->second;
    KRMtlDepthStencilDescriptor descriptor;
    if (targetHasDepth) {
        descriptor.depthCompare = depth.test ? krmetal::compareFunction(depth.compare) : KRMtlCompareFunction::Always;
        descriptor.depthWrite = depth.write;
    }
    return m_depthStencilStates.emplace(key, m_owner.mtl().newDepthStencilState(descriptor)).first->second;
}

void KRMetalStateCache::clear()
{
    m_samplers.clear();
    m_depthStencilStates.clear();
}
