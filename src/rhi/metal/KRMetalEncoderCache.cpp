#include "rhi/metal/KRMetalEncoderCache.h"

void KRMetalEncoderCache::pipelineState(KRMtlRenderCommandEncoder& encoder, const std::shared_ptr<KRMtlRenderPipelineState>& state)
{
    if (state == m_pipelineState)
        return;
    m_pipelineState = state;
    encoder.setRenderPipelineState(state);
}

void KRMetalEncoderCache::depthStencilState(KRMtlRenderCommandEncoder& encoder, const std::shared_ptr<KRMtlDepthStencilState>& state)
{
    if (state == m_depthStencilState)
        return;
    m_depthStencilState = state;
    encoder.setDepthStencilState(state);
}

void KRMetalEncoderCache::fixedFunction(KRMtlRenderCommandEncoder& encoder, const KRRhiFixedFunction& block, bool wireframe)
{
    if (m_fixedFunctionValid && block == m_fixedFunction && wireframe == m_wireframe)
        return;
    encoder.setCullMode(block.cull == 0 ? KRMtlCullMode::None : block.cull == 2 ? KRMtlCullMode::Front : KRMtlCullMode::Back);
    // Metal's window coordinates run downwards, so counter-clockwise here is clockwise there.
    encoder.setFrontFacingWinding(block.frontCounterClockwise ? KRMtlWinding::Clockwise : KRMtlWinding::CounterClockwise);
    encoder.setDepthBias(block.depthBias, block.slopeBias, 0.0f);
    encoder.setTriangleFillMode(block.fill == 1 || wireframe ? KRMtlTriangleFillMode::Lines : KRMtlTriangleFillMode::Fill);
    m_fixedFunction = block;
    m_wireframe = wireframe;
    m_fixedFunctionValid = true;
}

void KRMetalEncoderCache::texture(KRMtlRenderCommandEncoder& encoder, bool fragment, int slot, const std::shared_ptr<KRMtlTexture>& texture,
                                  const std::shared_ptr<KRMtlSamplerState>& sampler)
{
    if (slot < 0 || slot >= slots)
        return;
    const auto stage = static_cast<std::size_t>(fragment);
    const auto index = static_cast<std::size_t>(slot);
    if (texture != m_textures[stage][index]) {
        m_textures[stage][index] = texture;
        fragment ? encoder.setFragmentTexture(texture, slot) : encoder.setVertexTexture(texture, slot);
    }
    if (slot < samplerSlots && sampler != m_samplers[stage][index]) {
        m_samplers[stage][index] = sampler;
        fragment ? encoder.setFragmentSamplerState(sampler, slot) : encoder.setVertexSamplerState(sampler, slot);
    }
}

void KRMetalEncoderCache::buffer(KRMtlRenderCommandEncoder& encoder, bool fragment, int slot, const std::shared_ptr<KRMtlBuffer>& buffer,
                                 std::uint64_t offset)
{
    if (slot < 0 || slot >= slots || !buffer)
        return;
    const auto stage = static_cast<std::size_t>(fragment);
    const auto index = static_cast<std::size_t>(slot);
    if (fragment)
        m_scenes[index].reset();
    if (buffer != m_buffers[stage][index]) {
        m_buffers[stage][index] = buffer;
        m_offsets[stage][index] = offset;
        fragment ? encoder.setFragmentBuffer(buffer, offset, slot) : encoder.setVertexBuffer(buffer, offset, slot);
    } else if (offset != m_offsets[stage][index]) {
        m_offsets[stage][index] = offset;
        fragment ? encoder.setFragmentBufferOffset(offset, slot) : encoder.setVertexBufferOffset(offset, slot);
    }
}

void KRMetalEncoderCache::scene(KRMtlRenderCommandEncoder& encoder, int slot, const std::shared_ptr<KRMtlAccelerationStructure>& structure)
{
    if (slot < 0 || slot >= slots)
        return;
    const auto index = static_cast<std::size_t>(slot);
    m_buffers[1][index].reset();
    if (structure == m_scenes[index])
        return;
    m_scenes[index] = structure;
    encoder.setFragmentAccelerationStructure(structure, slot);
}
