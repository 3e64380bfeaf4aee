#include "support/MetalStandInCommands.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <utility>

#include "support/MetalStandInResources.h"

namespace krtest {

namespace {

std::string bufferName(const std::shared_ptr<KRMtlBuffer>& buffer)
{
    return buffer ? static_cast<StandInBuffer&>(*buffer).label : "none";
}

std::string textureName(const std::shared_ptr<KRMtlTexture>& texture)
{
    return texture ? static_cast<StandInTexture&>(*texture).label : "none";
}

std::string structureName(const std::shared_ptr<KRMtlAccelerationStructure>& structure)
{
    return structure ? static_cast<StandInAccelerationStructure&>(*structure).label : "none";
}

// A buffer, texture or structure by its label.
std::string resourceName(const std::shared_ptr<KRMtlResource>& resource)
{
    if (const auto buffer = std::dynamic_pointer_cast<KRMtlBuffer>(resource))
        return bufferName(buffer);
    if (const auto texture = std::dynamic_pointer_cast<KRMtlTexture>(resource))
        return textureName(texture);
    return structureName(std::dynamic_pointer_cast<KRMtlAccelerationStructure>(resource));
}

// "read fragment", "read write vertex fragment".
std::string usageText(std::uint32_t usage, std::uint32_t stages)
{
    std::string text = (usage & KRMtlResourceRead) ? "read" : "";
    text += (usage & KRMtlResourceWrite) ? (text.empty() ? "write" : " write") : "";
    text += (stages & KRMtlRenderStageVertex) ? " vertex" : "";
    text += (stages & KRMtlRenderStageFragment) ? " fragment" : "";
    return text;
}

std::string describeImage(const KRMtlBlitCommandEncoder::TextureRegion& texture)
{
    return textureName(texture.texture) + " slice " + std::to_string(texture.slice) + " level " + std::to_string(texture.level) + " at "
        + std::to_string(texture.origin.x) + "," + std::to_string(texture.origin.y) + "," + std::to_string(texture.origin.z) + " size "
        + std::to_string(texture.size.width) + "x" + std::to_string(texture.size.height) + "x" + std::to_string(texture.size.depth)
        + (texture.depthPlaneOnly ? " depth plane" : "");
}

std::string describeRegion(const KRMtlBlitCommandEncoder::BufferRegion& buffer, const KRMtlBlitCommandEncoder::TextureRegion& texture,
                           bool toTexture)
{
    const std::string memory = bufferName(buffer.buffer) + "+" + std::to_string(buffer.offset) + " pitch " + std::to_string(buffer.bytesPerRow)
        + " image " + std::to_string(buffer.bytesPerImage);
    return toTexture ? memory + " -> " + describeImage(texture) : describeImage(texture) + " -> " + memory;
}

// A half float of the value, truncating what a half cannot hold (clear colours are simple values).
std::uint16_t halfOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
    const int exponent = static_cast<int>((bits >> 23) & 0xffu) - 127 + 15;
    if (exponent <= 0)
        return sign;
    if (exponent >= 31)
        return static_cast<std::uint16_t>(sign | 0x7c00u);
    return static_cast<std::uint16_t>(sign | (exponent << 10) | ((bits >> 13) & 0x3ffu));
}

// The bytes of one unit of a format holding the colour.
std::vector<std::uint8_t> colourUnit(KRMtlPixelFormat format, const std::array<double, 4>& colour)
{
    std::vector<std::uint8_t> unit;
    if (format == KRMtlPixelFormat::RGBA16Float) {
        for (double channel : colour) {
            const std::uint16_t half = halfOf(static_cast<float>(channel));
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&half);
            unit.insert(unit.end(), bytes, bytes + 2);
        }
        return unit;
    }
    if (format == KRMtlPixelFormat::RGBA32Float) {
        for (double channel : colour) {
            const auto value = static_cast<float>(channel);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
            unit.insert(unit.end(), bytes, bytes + 4);
        }
        return unit;
    }
    for (double channel : colour)
        unit.push_back(static_cast<std::uint8_t>(std::clamp(channel, 0.0, 1.0) * 255.0 + 0.5));
    if (format == KRMtlPixelFormat::BGRA8Unorm)
        std::swap(unit[0], unit[2]);
    // Trimmed or zero-padded to the format's unit, element by element.
    const auto size = static_cast<std::size_t>(StandInTexture::bytesPerUnit(format));
    if (unit.size() > size)
        unit.erase(unit.begin() + static_cast<std::ptrdiff_t>(size), unit.end());
    while (unit.size() < size)
        unit.push_back(0);
    return unit;
}

std::vector<std::uint8_t> depthUnit(double depth)
{
    const auto value = static_cast<float>(depth);
    std::vector<std::uint8_t> unit(4);
    std::memcpy(unit.data(), &value, 4);
    return unit;
}

class StandInBlitEncoder final : public KRMtlBlitCommandEncoder {
public:
    StandInBlitEncoder(StandInCommandBuffer& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    void setLabel(const std::string& label) override { m_owner.labelEncoder(m_index, label); }
    void endEncoding() override { m_owner.endEncoder(m_index); }

    void copyBufferToTexture(const BufferRegion& source, const TextureRegion& destination) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"copyBufferToTexture", describeRegion(source, destination, true)}, [source, destination] {
            auto& texture = static_cast<StandInTexture&>(*destination.texture);
            auto* memory = static_cast<std::uint8_t*>(source.buffer->contents()) + source.offset;
            texture.copyRegion(destination.level, destination.slice, destination.origin, destination.size, memory, source.bytesPerRow,
                               source.bytesPerImage, true);
        });
    }

    void copyTextureToBuffer(const TextureRegion& source, const BufferRegion& destination) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"copyTextureToBuffer", describeRegion(destination, source, false)}, [source, destination] {
            auto& texture = static_cast<StandInTexture&>(*source.texture);
            auto* memory = static_cast<std::uint8_t*>(destination.buffer->contents()) + destination.offset;
            texture.copyRegion(source.level, source.slice, source.origin, source.size, memory, destination.bytesPerRow,
                               destination.bytesPerImage, false);
        });
    }

    void copyTextureToTexture(const TextureRegion& source, const TextureRegion& destination) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"copyTextureToTexture", describeImage(source) + " -> " + describeImage(destination)}, [source, destination] {
            auto& from = static_cast<StandInTexture&>(*source.texture);
            auto& to = static_cast<StandInTexture&>(*destination.texture);
            const auto unit = static_cast<std::size_t>(StandInTexture::bytesPerUnit(from.pixelFormat()));
            const std::size_t pitch = unit * static_cast<std::size_t>(source.size.width);
            std::vector<std::uint8_t> rows(pitch * static_cast<std::size_t>(source.size.height));
            from.copyRegion(source.level, source.slice, source.origin, source.size, rows.data(), pitch, rows.size(), false);
            to.copyRegion(destination.level, destination.slice, destination.origin, source.size, rows.data(), pitch, rows.size(), true);
        });
    }

    void generateMipmaps(const std::shared_ptr<KRMtlTexture>& texture) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"generateMipmaps", textureName(texture)}, [texture] {});
    }

private:
    StandInCommandBuffer& m_owner;
    std::size_t m_index;
};

std::string storeActionName(KRMtlStoreAction action)
{
    switch (action) {
    case KRMtlStoreAction::DontCare: return "don't care";
    case KRMtlStoreAction::Store: return "store";
    case KRMtlStoreAction::MultisampleResolve: return "resolve";
    case KRMtlStoreAction::StoreAndMultisampleResolve: return "store and resolve";
    default: return "unknown";
    }
}

// The bytes as the floats they hold, "1 0.5".
std::string floatsOf(const void* bytes, std::size_t length)
{
    std::ostringstream text;
    for (std::size_t at = 0; at + 4 <= length; at += 4) {
        float value = 0.0f;
        std::memcpy(&value, static_cast<const std::uint8_t*>(bytes) + at, 4);
        text << (at ? " " : "") << value;
    }
    return text.str();
}

void resolveInto(const KRMtlRenderPassAttachment& attachment)
{
    auto& source = static_cast<StandInTexture&>(*attachment.texture).image(attachment.level, attachment.slice);
    auto& destination = static_cast<StandInTexture&>(*attachment.resolveTexture).image(attachment.resolveLevel, attachment.resolveSlice);
    if (source.size() == destination.size())
        destination = source;
}

// What a pass does to its attachments as it ends: the multisample resolves (of the one stored
// sample, into a resolve texture of the same size).
std::function<void()> passResolves(const KRMtlRenderPassDescriptor& pass)
{
    return [pass] {
        for (const KRMtlRenderPassDescriptor::Colour& colour : pass.colour) {
            const bool resolving = colour.storeAction == KRMtlStoreAction::MultisampleResolve
                || colour.storeAction == KRMtlStoreAction::StoreAndMultisampleResolve;
            if (!colour.texture || !colour.resolveTexture || !resolving)
                continue;
            resolveInto(colour);
        }
        if (pass.depth.texture && pass.depth.resolveTexture && pass.depth.storeAction == KRMtlStoreAction::MultisampleResolve)
            resolveInto(pass.depth);
    };
}

class StandInRenderEncoder final : public KRMtlRenderCommandEncoder {
public:
    StandInRenderEncoder(StandInCommandBuffer& owner, std::size_t index, const KRMtlRenderPassDescriptor& pass)
        : m_owner(owner), m_index(index), m_pass(pass)
    {
    }
    void setLabel(const std::string& label) override { m_owner.labelEncoder(m_index, label); }

    void endEncoding() override
    {
        m_owner.record(m_index, {}, passResolves(m_pass));
        m_owner.endEncoder(m_index);
    }

    void setViewport(const KRMtlViewport& v) override
    {
        if (m_owner.counted())
            return;
        std::ostringstream text;
        text << v.originX << " " << v.originY << " " << v.width << " " << v.height << " " << v.znear << " " << v.zfar;
        m_owner.record(m_index, {"setViewport", text.str()}, [] {});
    }

    void setScissorRect(const KRMtlScissorRect& r) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setScissorRect", std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " "
                                 + std::to_string(r.height)}, [] {});
    }

    void setVisibilityResultMode(KRMtlVisibilityResultMode mode, std::size_t offset) override
    {
        if (m_owner.counted())
            return;
        static constexpr const char* modes[] = {"disabled", "boolean", "counting"};
        m_owner.record(m_index, {"setVisibilityResultMode", std::string(modes[static_cast<int>(mode) % 3]) + " at " + std::to_string(offset)},
                       [] {});
    }

    void setColourStoreAction(KRMtlStoreAction action, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setColourStoreAction", storeActionName(action) + " at " + std::to_string(index)}, [] {});
    }

    void setDepthStoreAction(KRMtlStoreAction action) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setDepthStoreAction", storeActionName(action)}, [] {});
    }

    void setStencilStoreAction(KRMtlStoreAction action) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setStencilStoreAction", storeActionName(action)}, [] {});
    }

    void setRenderPipelineState(const std::shared_ptr<KRMtlRenderPipelineState>& state) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setRenderPipelineState", state ? static_cast<StandInRenderPipelineState&>(*state).label : "none"}, [state] {});
    }

    void setDepthStencilState(const std::shared_ptr<KRMtlDepthStencilState>& state) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setDepthStencilState", state ? "state" : "none"}, [state] {});
    }

    void setCullMode(KRMtlCullMode mode) override
    {
        if (m_owner.counted())
            return;
        static constexpr const char* modes[] = {"none", "front", "back"};
        m_owner.record(m_index, {"setCullMode", modes[static_cast<int>(mode) % 3]}, [] {});
    }

    void setFrontFacingWinding(KRMtlWinding winding) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFrontFacingWinding", winding == KRMtlWinding::Clockwise ? "clockwise" : "counterclockwise"}, [] {});
    }

    void setDepthBias(float bias, float slopeScale, float clamp) override
    {
        if (m_owner.counted())
            return;
        std::ostringstream text;
        text << bias << " " << slopeScale << " " << clamp;
        m_owner.record(m_index, {"setDepthBias", text.str()}, [] {});
    }

    void setTriangleFillMode(KRMtlTriangleFillMode mode) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setTriangleFillMode", mode == KRMtlTriangleFillMode::Lines ? "lines" : "fill"}, [] {});
    }

    void setVertexBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setVertexBuffer", bufferName(buffer) + "+" + std::to_string(offset) + " at " + std::to_string(index)},
                       [buffer] {});
    }

    void setVertexBufferOffset(std::size_t offset, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setVertexBufferOffset", std::to_string(offset) + " at " + std::to_string(index)}, [] {});
    }

    void setFragmentBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFragmentBuffer", bufferName(buffer) + "+" + std::to_string(offset) + " at " + std::to_string(index)},
                       [buffer] {});
    }

    void setFragmentBufferOffset(std::size_t offset, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFragmentBufferOffset", std::to_string(offset) + " at " + std::to_string(index)}, [] {});
    }

    void setVertexTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setVertexTexture", textureName(texture) + " at " + std::to_string(index)}, [texture] {});
    }

    void setFragmentTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFragmentTexture", textureName(texture) + " at " + std::to_string(index)}, [texture] {});
    }

    void setVertexSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setVertexSamplerState", "at " + std::to_string(index)}, [sampler] {});
    }

    void setFragmentSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFragmentSamplerState", "at " + std::to_string(index)}, [sampler] {});
    }

    void setFragmentAccelerationStructure(const std::shared_ptr<KRMtlAccelerationStructure>& structure, int bufferIndex) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFragmentAccelerationStructure", structureName(structure) + " at " + std::to_string(bufferIndex)},
                       [structure] {});
    }

    // "Albedo for read fragment".
    void useResource(const std::shared_ptr<KRMtlResource>& resource, std::uint32_t usage, std::uint32_t stages) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"useResource", resourceName(resource) + " for " + usageText(usage, stages)}, [resource] {});
    }

    // "BLAS 0, BLAS 1 for read fragment".
    void useResources(const std::vector<std::shared_ptr<KRMtlResource>>& resources, std::uint32_t usage, std::uint32_t stages) override
    {
        if (m_owner.counted())
            return;
        std::string names;
        for (const auto& resource : resources)
            names += (names.empty() ? "" : ", ") + resourceName(resource);
        m_owner.record(m_index, {"useResources", names + " for " + usageText(usage, stages)}, [resources] {});
    }

    void setFragmentBytes(const void* bytes, std::size_t length, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setFragmentBytes", floatsOf(bytes, length) + " at " + std::to_string(index)}, [] {});
    }

    // "3 0 3", with " x2" for more than one instance.
    void drawPrimitives(KRMtlPrimitiveType type, int vertexStart, int vertexCount, int instanceCount) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"drawPrimitives", std::to_string(static_cast<int>(type)) + " " + std::to_string(vertexStart) + " "
                                 + std::to_string(vertexCount) + instances(instanceCount)}, [] {});
    }

    // "3 6 u32 Indices+8 base 2", with " x2" for more than one instance.
    void setTessellationFactorBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, std::size_t instanceStride) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setTessellationFactorBuffer", bufferName(buffer) + "+" + std::to_string(offset) + " stride "
                                 + std::to_string(instanceStride)}, [buffer] {});
    }

    // "3 points, patches 0+4", with " x2" for more than one instance.
    void drawPatches(int controlPoints, int patchStart, int patchCount, int instanceCount, int baseInstance) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"drawPatches", std::to_string(controlPoints) + " points, patches " + std::to_string(patchStart) + "+"
                                 + std::to_string(patchCount) + (baseInstance ? " first instance " + std::to_string(baseInstance) : "")
                                 + instances(instanceCount)}, [] {});
    }

    void drawIndexedPrimitives(KRMtlPrimitiveType type, int indexCount, KRMtlIndexType indexType, const std::shared_ptr<KRMtlBuffer>& indexBuffer,
                               std::size_t indexBufferOffset, int instanceCount, int baseVertex, int baseInstance) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"drawIndexedPrimitives", std::to_string(static_cast<int>(type)) + " " + std::to_string(indexCount)
                                 + (indexType == KRMtlIndexType::UInt32 ? " u32 " : " u16 ") + bufferName(indexBuffer) + "+"
                                 + std::to_string(indexBufferOffset) + " base " + std::to_string(baseVertex)
                                 + (baseInstance ? " first instance " + std::to_string(baseInstance) : "") + instances(instanceCount)},
                       [indexBuffer] {});
    }

private:
    static std::string instances(int count) { return count == 1 ? "" : " x" + std::to_string(count); }

    StandInCommandBuffer& m_owner;
    std::size_t m_index;
    KRMtlRenderPassDescriptor m_pass;
};

std::string sizeText(KRMtlSize size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height) + "x" + std::to_string(size.depth);
}

// Dispatches are recorded, not run.
class StandInComputeEncoder final : public KRMtlComputeCommandEncoder {
public:
    StandInComputeEncoder(StandInCommandBuffer& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    void setLabel(const std::string& label) override { m_owner.labelEncoder(m_index, label); }
    void endEncoding() override { m_owner.endEncoder(m_index); }

    void setComputePipelineState(const std::shared_ptr<KRMtlComputePipelineState>& state) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setComputePipelineState", state ? static_cast<StandInComputePipelineState&>(*state).label : "none"},
                       [state] {});
    }

    void setBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setBuffer", bufferName(buffer) + "+" + std::to_string(offset) + " at " + std::to_string(index)}, [buffer] {});
    }

    void setTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setTexture", textureName(texture) + " at " + std::to_string(index)}, [texture] {});
    }

    void setSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setSamplerState", "at " + std::to_string(index)}, [sampler] {});
    }

    void setStageInRegion(KRMtlOrigin origin, KRMtlSize size) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"setStageInRegion", std::to_string(origin.x) + "," + std::to_string(origin.y) + "," + std::to_string(origin.z)
                                 + " size " + sizeText(size)}, [] {});
    }

    void dispatchThreads(KRMtlSize grid, KRMtlSize threadsPerThreadgroup) override
    {
        if (m_owner.counted())
            return;
        m_owner.record(m_index, {"dispatchThreads", sizeText(grid) + " by " + sizeText(threadsPerThreadgroup)}, [] {});
    }

private:
    StandInCommandBuffer& m_owner;
    std::size_t m_index;
};

// " past the end" and " scratch too small" when the structure or the scratch buffer is smaller than
// the build needs.
std::string roomFor(const KRMtlStructureSizes& needed, const std::shared_ptr<KRMtlAccelerationStructure>& structure,
                    const std::shared_ptr<KRMtlBuffer>& scratch, std::size_t scratchOffset)
{
    std::string problems;
    if (needed.structure > structure->size())
        problems += " past the end";
    if (scratchOffset + needed.buildScratch > scratch->length())
        problems += " scratch too small";
    return problems;
}

// Builds are recorded, not run: "BLAS 0 <- 3 triangles (Vertices+0 stride 12, Indices+0 u16, opaque), fast".
class StandInStructureEncoder final : public KRMtlAccelerationStructureCommandEncoder {
public:
    StandInStructureEncoder(StandInCommandBuffer& owner, std::size_t index) : m_owner(owner), m_index(index) {}
    void setLabel(const std::string& label) override { m_owner.labelEncoder(m_index, label); }
    void endEncoding() override { m_owner.endEncoder(m_index); }

    void build(const std::shared_ptr<KRMtlAccelerationStructure>& structure, const KRMtlPrimitiveStructureDescriptor& descriptor,
               const std::shared_ptr<KRMtlBuffer>& scratch, std::size_t scratchOffset) override
    {
        if (m_owner.counted())
            return;
        std::string text = structureName(structure) + " <-";
        for (const KRMtlTriangleGeometry& g : descriptor.geometries) {
            text += " " + std::to_string(g.triangleCount) + " triangles (" + bufferName(g.vertexBuffer) + "+" + std::to_string(g.vertexOffset)
                + " stride " + std::to_string(g.vertexStride);
            if (g.indexBuffer)
                text += ", " + bufferName(g.indexBuffer) + "+" + std::to_string(g.indexOffset) + (g.index32 ? " u32" : " u16");
            text += std::string(g.opaque ? ", opaque" : "") + ")";
        }
        text += std::string(descriptor.preferFastBuild ? ", fast" : "")
            + roomFor(StandInAccelerationStructure::sizesFor(descriptor), structure, scratch, scratchOffset);
        m_owner.record(m_index, {"buildPrimitives", text}, [structure, scratch] {});
    }

    void build(const std::shared_ptr<KRMtlAccelerationStructure>& structure, const KRMtlInstanceStructureDescriptor& descriptor,
               const std::shared_ptr<KRMtlBuffer>& scratch, std::size_t scratchOffset) override
    {
        if (m_owner.counted())
            return;
        std::string text = structureName(structure) + " <- " + std::to_string(descriptor.instanceCount) + " instances of [";
        for (std::size_t i = 0; i < descriptor.instancedStructures.size(); ++i)
            text += (i ? ", " : "") + structureName(descriptor.instancedStructures[i]);
        text += "] descriptors " + bufferName(descriptor.descriptorBuffer) + "+" + std::to_string(descriptor.descriptorOffset) + " stride "
            + std::to_string(descriptor.descriptorStride) + roomFor(StandInAccelerationStructure::sizesFor(descriptor), structure, scratch, scratchOffset);
        m_owner.record(m_index, {"buildInstances", text}, [structure, scratch] {});
    }

private:
    StandInCommandBuffer& m_owner;
    std::size_t m_index;
};

// What a pass does to its attachments as it starts: the clears.
std::function<void()> passClears(const KRMtlRenderPassDescriptor& pass)
{
    return [pass] {
        for (const KRMtlRenderPassDescriptor::Colour& colour : pass.colour) {
            if (colour.texture && colour.loadAction == KRMtlLoadAction::Clear) {
                auto& texture = static_cast<StandInTexture&>(*colour.texture);
                texture.fill(colour.level, colour.slice, colourUnit(texture.pixelFormat(), colour.clearColour));
            }
        }
        if (pass.depth.texture && pass.depth.loadAction == KRMtlLoadAction::Clear)
            static_cast<StandInTexture&>(*pass.depth.texture).fill(pass.depth.level, pass.depth.slice, depthUnit(pass.depth.clearDepth));
    };
}

} // namespace

StandInCommandBuffer::StandInCommandBuffer(MetalStandInState& state, bool encoderExecutionStatus)
    : m_state(&state)
{
    m_record.encoderExecutionStatus = encoderExecutionStatus;
}

void StandInCommandBuffer::setLabel(const std::string& label)
{
    std::lock_guard lock(m_state->mutex);
    m_record.label = label;
}

void StandInCommandBuffer::labelEncoder(std::size_t encoder, const std::string& label)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->steering.counting)
        m_record.encoders[encoder].label = label;
}

std::size_t StandInCommandBuffer::addEncoder(const std::string& kind, const KRMtlRenderPassDescriptor& pass)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->steering.counting) {
        ++m_state->calls;
        return 0;
    }
    m_record.encoders.push_back({kind, "", pass, {}, false});
    return m_record.encoders.size() - 1;
}

std::shared_ptr<KRMtlBlitCommandEncoder> StandInCommandBuffer::blitCommandEncoder()
{
    return std::make_shared<StandInBlitEncoder>(*this, addEncoder("blit", {}));
}

std::shared_ptr<KRMtlRenderCommandEncoder> StandInCommandBuffer::renderCommandEncoder(const KRMtlRenderPassDescriptor& pass)
{
    const std::size_t index = addEncoder("render", pass);
    addEffect(passClears(pass));
    return std::make_shared<StandInRenderEncoder>(*this, index, pass);
}

std::shared_ptr<KRMtlAccelerationStructureCommandEncoder> StandInCommandBuffer::accelerationStructureCommandEncoder()
{
    return std::make_shared<StandInStructureEncoder>(*this, addEncoder("structures", {}));
}

std::shared_ptr<KRMtlComputeCommandEncoder> StandInCommandBuffer::computeCommandEncoder()
{
    return std::make_shared<StandInComputeEncoder>(*this, addEncoder("compute", {}));
}

bool StandInCommandBuffer::counted()
{
    std::lock_guard lock(m_state->mutex);
    m_state->calls += m_state->steering.counting ? 1 : 0;
    return m_state->steering.counting;
}

void StandInCommandBuffer::record(std::size_t encoder, MetalCommand command, std::function<void()> effect)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->steering.counting) {
        ++m_state->calls;
        return;
    }
    if (!command.name.empty())
        m_record.encoders[encoder].commands.push_back(std::move(command));
    m_effects.push_back(std::move(effect));
}

void StandInCommandBuffer::addEffect(std::function<void()> effect)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->steering.counting)
        m_effects.push_back(std::move(effect));
}

void StandInCommandBuffer::endEncoder(std::size_t encoder)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->steering.counting)
        m_record.encoders[encoder].ended = true;
}

void StandInCommandBuffer::addCompletedHandler(CompletedHandler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_handlers.push_back(std::move(handler));
}

void StandInCommandBuffer::presentDrawable(const std::shared_ptr<KRMtlDrawable>&)
{
    std::lock_guard lock(m_state->mutex);
    m_record.presentedDrawable = true;
}

void StandInCommandBuffer::commit()
{
    bool completeNow = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_record.commitIndex = static_cast<int>(m_state->commits++);
        m_record.status = KRMtlCommandBufferStatus::Committed;
        completeNow = m_state->steering.completeOnCommit;
        if (!completeNow || !m_state->steering.counting)
            m_state->committed.push_back(shared_from_this());
    }
    m_state->changed.notify_all();
    if (completeNow)
        complete(KRMtlCommandBufferStatus::Completed, {});
}

void StandInCommandBuffer::complete(KRMtlCommandBufferStatus status, KRMtlError error)
{
    std::vector<std::function<void()>> effects;
    std::vector<CompletedHandler> handlers;
    {
        std::lock_guard lock(m_state->mutex);
        m_record.status = status;
        m_error = std::move(error);
        effects = std::move(m_effects);
        handlers = std::move(m_handlers);
        ++m_state->completed;
    }
    if (status != KRMtlCommandBufferStatus::Error) {
        for (const auto& effect : effects)
            effect();
    }
    for (const auto& handler : handlers)
        handler(*this);
    m_state->changed.notify_all();
}

KRMtlCommandBufferStatus StandInCommandBuffer::status() const
{
    std::lock_guard lock(m_state->mutex);
    return m_record.status;
}

KRMtlError StandInCommandBuffer::error() const
{
    std::lock_guard lock(m_state->mutex);
    return m_error;
}

MetalCommandBufferRecord StandInCommandBuffer::record() const
{
    std::lock_guard lock(m_state->mutex);
    return m_record;
}

std::shared_ptr<KRMtlCommandBuffer> StandInCommandQueue::commandBuffer(bool encoderExecutionStatus)
{
    auto buffer = std::make_shared<StandInCommandBuffer>(*m_state, encoderExecutionStatus);
    std::lock_guard lock(m_state->mutex);
    if (!m_state->steering.counting)
        m_state->commandBuffers.push_back(buffer);
    return buffer;
}

} // namespace krtest
