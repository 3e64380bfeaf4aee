#include "rhi/KRRhiPipelineKey.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::uint64_t prime = 0x100000001b3ull;
constexpr std::uint64_t seed = 0x14650fb0739d0383ull;
constexpr std::uint64_t programFactor = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t topologyFactor = 0xc2b2ae3d27d4eb4full;
constexpr std::uint64_t fixedFunctionFactor = 0x2c4c2bcfd844421bull;
constexpr std::uint64_t noFixedFunction = 0x27d4eb2f165667c5ull;

void mix(std::uint64_t& hash, std::int32_t value)
{
    hash = (hash ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(value))) * prime;
}

void mix(std::uint64_t& hash, std::uint64_t value)
{
    hash = (hash ^ value) * prime;
}

// value x scale truncated toward zero; out-of-range values saturate, NaN gives 0.
std::int64_t scaledSigned(float value, double scale)
{
    const double scaled = std::trunc(static_cast<double>(value) * scale);
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (scaled <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(scaled);
}

} // namespace

std::uint64_t KRRhiPipelineKey::layoutHashOf(const KRRhiVertexLayout& layout)
{
    std::uint64_t hash = seed;
    const int bufferCount = std::min(std::max(layout.bufferCount, 0), KRRhiVertexLayout::maxBuffers);
    const int attributeCount = std::min(std::max(layout.attributeCount, 0), KRRhiVertexLayout::maxAttributes);
    mix(hash, layout.bufferCount);
    for (int i = 0; i < bufferCount; ++i) {
        mix(hash, layout.buffers[static_cast<std::size_t>(i)].stride);
        mix(hash, layout.buffers[static_cast<std::size_t>(i)].step);
    }
    mix(hash, layout.attributeCount);
    for (int i = 0; i < attributeCount; ++i) {
        const KRRhiVertexAttribute& attribute = layout.attributes[static_cast<std::size_t>(i)];
        mix(hash, attribute.location);
        mix(hash, attribute.buffer);
        mix(hash, attribute.offset);
        mix(hash, static_cast<std::int32_t>(attribute.format));
    }
    return hash;
}

std::uint64_t KRRhiPipelineKey::fixedFunctionHashOf(const KRRhiFixedFunction& state)
{
    std::uint64_t hash = seed;
    mix(hash, std::uint64_t{state.depth.test});
    mix(hash, std::uint64_t{state.depth.write});
    mix(hash, static_cast<std::int32_t>(state.depth.compare));
    mix(hash, std::uint64_t{state.blend});
    mix(hash, static_cast<std::int32_t>(state.srcColor));
    mix(hash, static_cast<std::int32_t>(state.dstColor));
    mix(hash, static_cast<std::int32_t>(state.srcAlpha));
    mix(hash, static_cast<std::int32_t>(state.dstAlpha));
    mix(hash, static_cast<std::int32_t>(state.colorOp));
    mix(hash, static_cast<std::int32_t>(state.alphaOp));
    mix(hash, std::uint64_t{state.writeMask});
    mix(hash, state.cull);
    mix(hash, std::uint64_t{state.frontCounterClockwise});
    mix(hash, state.fill);
    mix(hash, static_cast<std::uint64_t>(scaledSigned(state.depthBias, 1024.0)));
    mix(hash, static_cast<std::uint64_t>(scaledSigned(state.slopeBias, 1024.0)));
    mix(hash, state.clipDistances);
    mix(hash, std::uint64_t{state.alphaToCoverage});
    const std::int64_t lineSixteenths = scaledSigned(state.lineWidth, 16.0);
    hash ^= static_cast<std::uint64_t>(lineSixteenths < 0 ? 0 : lineSixteenths);
    return hash * fixedFunctionFactor;
}

KRRhiPipelineKey KRRhiPipelineKey::compute(const KRRhiPipelineDesc& desc, std::uint64_t programSerial)
{
    KRRhiPipelineKey result;
    result.layoutHash = layoutHashOf(desc.layout);
    const std::uint64_t programPart = desc.program ? programSerial * programFactor : 0;
    const std::uint64_t topologyPart = (static_cast<std::uint64_t>(static_cast<std::int64_t>(desc.topology)) + 1) * topologyFactor;
    result.key = programPart ^ topologyPart ^ result.layoutHash;
    result.key ^= desc.fixedFunction ? fixedFunctionHashOf(*desc.fixedFunction) : noFixedFunction;
    return result;
}
