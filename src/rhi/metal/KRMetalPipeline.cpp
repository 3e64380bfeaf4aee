#include "rhi/metal/KRMetalPipeline.h"

#include <algorithm>
#include <cstdio>

#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalFormats.h"
#include "rhi/metal/KRMetalRenderTarget.h"
#include "rhi/metal/KRMetalShaderProgram.h"

namespace {

constexpr std::uint32_t highestLocation = 30;

// Locations a declared input takes: a "matN" takes N, anything else one.
std::uint32_t locationsOf(const std::string& type)
{
    if (type.size() >= 4 && type.compare(0, 3, "mat") == 0 && type[3] >= '1' && type[3] <= '9')
        return static_cast<std::uint32_t>(type[3] - '0');
    return 1;
}

KRMtlVertexFormat zeroInputFormat(const std::string& type)
{
    if (type.rfind("int", 0) == 0 || type.rfind("ivec", 0) == 0)
        return KRMtlVertexFormat::Int4;
    if (type.rfind("uint", 0) == 0 || type.rfind("uvec", 0) == 0)
        return KRMtlVertexFormat::UInt4;
    return KRMtlVertexFormat::Float4;
}

bool canBlend(KRMtlPixelFormat format)
{
    switch (format) {
    case KRMtlPixelFormat::R32Uint:
    case KRMtlPixelFormat::R32Sint:
    case KRMtlPixelFormat::RGBA8Uint:
    case KRMtlPixelFormat::RGBA8Sint: return false;
    default: return true;
    }
}

// Bit 0 red .. bit 3 alpha, reversed into Metal's order.
std::uint8_t metalWriteMask(std::uint8_t mask)
{
    std::uint8_t result = 0;
    for (int bit = 0; bit < 4; ++bit) {
        if (mask & (1u << bit))
            result = static_cast<std::uint8_t>(result | (1u << (3 - bit)));
    }
    return result;
}

} // namespace

KRMetalPipeline::KRMetalPipeline(KRMetalDevice& device, const KRRhiPipelineDesc& desc)
    : m_device(device), m_desc(desc), m_program(static_cast<KRMetalShaderProgram*>(desc.program)),
      m_fixedFunction(desc.fixedFunction.value_or(KRRhiFixedFunction{}))
{
    readTopology();
    std::uint32_t providedLocations = 0;
    std::uint32_t usedSlots = 0;
    addLayoutAttributes(providedLocations, usedSlots);
    addLayouts(usedSlots);
    addZeroInputs(providedLocations);
}

void KRMetalPipeline::readTopology()
{
    using P = KRMtlPrimitiveType;
    static constexpr P primitives[] = {P::Point, P::Line, P::LineStrip, P::Triangle, P::TriangleStrip, P::Triangle};
    const auto topology = static_cast<std::size_t>(m_desc.topology);
    m_tessellated = m_desc.topology == KRRhiTopology::Patches && m_program && m_program->tessellated();
    m_primitive = topology < std::size(primitives) ? primitives[topology] : P::Triangle;
}

void KRMetalPipeline::addLayoutAttributes(std::uint32_t& providedLocations, std::uint32_t& usedSlots)
{
    const KRRhiVertexLayout& layout = m_desc.layout;
    for (int i = 0; i < layout.attributeCount && i < KRRhiVertexLayout::maxAttributes; ++i) {
        const KRRhiVertexAttribute& attribute = layout.attributes[static_cast<std::size_t>(i)];
        if (attribute.location < 0 || attribute.location > static_cast<int>(highestLocation))
            continue;
        m_vertexDescriptor.attributes.push_back({static_cast<std::uint32_t>(attribute.location), krmetal::vertexFormat(attribute.format),
                                                 static_cast<std::uint64_t>(attribute.offset), static_cast<std::uint64_t>(attribute.buffer)});
        providedLocations |= 1u << attribute.location;
        if (attribute.buffer >= 0 && attribute.buffer < KRRhiVertexLayout::maxBuffers)
            usedSlots |= 1u << attribute.buffer;
    }
}

void KRMetalPipeline::addLayouts(std::uint32_t usedSlots)
{
    const KRRhiVertexLayout& layout = m_desc.layout;
    for (int slot = 0; slot < layout.bufferCount && slot < KRRhiVertexLayout::maxBuffers; ++slot) {
        if (!(usedSlots & (1u << slot)))
            continue;
        const KRRhiVertexBufferLayout& buffer = layout.buffers[static_cast<std::size_t>(slot)];
        KRMtlVertexDescriptor::Layout metalLayout{static_cast<std::uint64_t>(slot), static_cast<std::uint64_t>(std::max(buffer.stride, 4))};
        if (buffer.step == KRRhiPerInstance)
            metalLayout.step = KRMtlVertexStepFunction::PerInstance;
        if (buffer.step == KRRhiConstant)
            metalLayout = {metalLayout.bufferIndex, metalLayout.stride, KRMtlVertexStepFunction::Constant, 0};
        m_vertexDescriptor.layouts.push_back(metalLayout);
    }
}

void KRMetalPipeline::addZeroInputs(std::uint32_t providedLocations)
{
    if (!m_program)
        return;
    for (const KRMetalShaderProgram::Input& input : m_program->inputs()) {
        for (std::uint32_t j = 0; j < locationsOf(input.type); ++j) {
            const std::uint32_t location = static_cast<std::uint32_t>(input.location) + j;
            if (input.location < 0 || location > highestLocation || (providedLocations & (1u << location)))
                continue;
            m_vertexDescriptor.attributes.push_back({location, zeroInputFormat(input.type), 0, zeroInputSlot});
            providedLocations |= 1u << location;
            m_readsZeroInputs = true;
        }
    }
    if (m_readsZeroInputs)
        m_vertexDescriptor.layouts.push_back({zeroInputSlot, 16, KRMtlVertexStepFunction::Constant, 0});
}

const std::shared_ptr<KRMtlRenderPipelineState>& KRMetalPipeline::state(const KRMetalPassFormats& formats)
{
    auto found = m_states.find(formats.hash);
    if (found == m_states.end())
        found = m_states.emplace(formats.hash, makeState(formats)).first;
    return found->second;
}

std::shared_ptr<KRMtlRenderPipelineState> KRMetalPipeline::makeState(const KRMetalPassFormats& formats) const
{
    if (!m_program)
        return nullptr;
    KRMtlRenderPipelineDescriptor descriptor;
    descriptor.label = m_program->name();
    const auto vertexStage = m_tessellated ? KRMetalShaderProgram::tessEvalStage : KRMetalShaderProgram::vertexStage;
    descriptor.vertexFunction = m_program->function(vertexStage);
    descriptor.fragmentFunction = m_program->function(KRMetalShaderProgram::fragmentStage);
    if (m_tessellated)
        descriptor.tessellation = m_program->tessellation();
    else
        descriptor.vertexDescriptor = m_vertexDescriptor;
    descriptor.rasterSampleCount = formats.samples < 2 ? 1 : formats.samples;
    descriptor.alphaToCoverage = m_fixedFunction.alphaToCoverage;
    for (int i = 0; i < formats.colourCount && i < 8; ++i) {
        const auto index = static_cast<std::size_t>(i);
        descriptor.colorFormats[index] = formats.colour[index];
        descriptor.blend[index] = blendFor(formats.colour[index]);
    }
    descriptor.depthFormat = formats.depth;
    descriptor.stencilFormat = formats.stencil;
    descriptor.pointTopology = m_primitive == KRMtlPrimitiveType::Point;
    KRMtlError error;
    auto state = m_device.mtl().newRenderPipelineState(descriptor, error);
    if (!state)
        std::printf("[Metal] pipeline state refused for %s: %s\n", m_program->name().c_str(), krmetal::describe(error).c_str());
    return state;
}

KRMtlBlendState KRMetalPipeline::blendFor(KRMtlPixelFormat format) const
{
    const KRRhiFixedFunction& f = m_fixedFunction;
    KRMtlBlendState blend;
    blend.enabled = f.blend && canBlend(format);
    blend.sourceRGB = krmetal::blendFactor(f.srcColor);
    blend.destinationRGB = krmetal::blendFactor(f.dstColor);
    blend.sourceAlpha = krmetal::blendFactor(f.srcAlpha);
    blend.destinationAlpha = krmetal::blendFactor(f.dstAlpha);
    blend.rgbOperation = krmetal::blendOperation(f.colorOp);
    blend.alphaOperation = krmetal::blendOperation(f.alphaOp);
    blend.writeMask = metalWriteMask(f.writeMask);
    return blend;
}

const KRMetalPipeline::Kernel& KRMetalPipeline::tessVertex(int indexBits)
{
    auto found = m_vertexKernels.find(indexBits);
    if (found != m_vertexKernels.end())
        return found->second;
    using S = KRMetalShaderProgram;
    const S::Stage stage = indexBits == 16 ? S::tessVertex16Stage : indexBits == 32 ? S::tessVertex32Stage : S::tessVertexStage;
    return m_vertexKernels.emplace(indexBits, buildKernel(m_program->function(stage), stageInput(indexBits), "vertex")).first->second;
}

const KRMetalPipeline::Kernel& KRMetalPipeline::tessControl()
{
    if (!m_controlKernelBuilt)
        m_controlKernel = buildKernel(m_program->function(KRMetalShaderProgram::tessControlStage), std::nullopt, "control");
    m_controlKernelBuilt = true;
    return m_controlKernel;
}

KRMtlStageInputDescriptor KRMetalPipeline::stageInput(int indexBits) const
{
    KRMtlStageInputDescriptor input;
    input.attributes = m_vertexDescriptor.attributes;
    input.layouts = m_vertexDescriptor.layouts;
    for (KRMtlVertexDescriptor::Layout& layout : input.layouts) {
        if (layout.step == KRMtlVertexStepFunction::PerVertex)
            layout.step = indexBits ? KRMtlVertexStepFunction::ThreadPositionInGridXIndexed : KRMtlVertexStepFunction::ThreadPositionInGridX;
        else if (layout.step == KRMtlVertexStepFunction::PerInstance)
            layout.step = KRMtlVertexStepFunction::ThreadPositionInGridY;
    }
    if (indexBits) {
        input.indexType = indexBits == 16 ? KRMtlIndexType::UInt16 : KRMtlIndexType::UInt32;
        input.indexBufferIndex = 21;
    }
    return input;
}

KRMetalPipeline::Kernel KRMetalPipeline::buildKernel(const std::shared_ptr<KRMtlFunction>& function,
                                                     std::optional<KRMtlStageInputDescriptor> stageInput, const char* kind) const
{
    const std::string& name = m_program->name();
    if (!function) {
        std::printf("[Metal] %s: no %s kernel in the library\n", name.c_str(), kind);
        return {};
    }
    KRMtlComputePipelineDescriptor descriptor{function, std::move(stageInput), name + " (" + kind + ")"};
    KRMtlComputeReflection reflection;
    KRMtlError error;
    Kernel kernel;
    kernel.state = m_device.mtl().newComputePipelineState(descriptor, reflection, error);
    if (!kernel.state) {
        std::printf("[Metal] %s kernel refused for %s: %s\n", kind, name.c_str(), krmetal::describe(error).c_str());
        return {};
    }
    for (const KRMtlComputeReflection::Buffer& buffer : reflection.buffers) {
        if (buffer.index == 28)
            kernel.outputSize = buffer.dataSize;
        if (buffer.index == 27)
            kernel.patchOutputSize = buffer.dataSize;
    }
    return kernel;
}
