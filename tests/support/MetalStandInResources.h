// The Metal stand-in's resources and state objects. Buffers and textures hold real bytes (textures
// one sample per pixel); state objects keep their descriptors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rhi/metal/KRMetalApi.h"
#include "support/MetalStandInState.h"

namespace krtest {

class StandInBuffer final : public KRMtlBuffer {
public:
    // The bytes are left as allocated, as a driver's would be (the rings are large).
    StandInBuffer(std::size_t length, KRMtlBufferOptions options)
        : options(options), m_bytes(new std::uint8_t[length]), m_length(length)
    {
    }
    void setLabel(const std::string& text) override { label = text; }
    void* contents() override { return m_bytes.get(); }
    std::size_t length() const override { return m_length; }
    std::span<std::uint8_t> bytes() { return {m_bytes.get(), m_length}; }

    std::string label;
    const KRMtlBufferOptions options;

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_length;
};

class StandInTexture final : public KRMtlTexture {
public:
    explicit StandInTexture(const KRMtlTextureDescriptor& descriptor);
    void setLabel(const std::string& text) override { label = text; }
    KRMtlPixelFormat pixelFormat() const override { return descriptor.pixelFormat; }
    KRMtlTextureType textureType() const override { return descriptor.type; }
    int width() const override { return descriptor.width; }
    int height() const override { return descriptor.height; }
    int sampleCount() const override { return descriptor.sampleCount; }
    void replaceRegion(KRMtlOrigin origin, KRMtlSize size, int level, int slice, const void* bytes, std::size_t bytesPerRow,
                       std::size_t bytesPerImage) override;

    // Bytes of one pixel, or of one 4x4 block of a compressed format.
    static int bytesPerUnit(KRMtlPixelFormat format);
    static bool compressed(KRMtlPixelFormat format);
    int slices() const; // array layers times cube faces
    KRMtlSize levelUnits(int level) const; // in pixels, or blocks
    std::vector<std::uint8_t>& image(int level, int slice);
    // Copies between memory laid out in rows and images and a region of one image (origin and size
    // in pixels); toTexture chooses the direction.
    void copyRegion(int level, int slice, KRMtlOrigin origin, KRMtlSize size, std::uint8_t* memory, std::size_t bytesPerRow,
                    std::size_t bytesPerImage, bool toTexture);
    // Every unit of one image set to the bytes of one value.
    void fill(int level, int slice, const std::vector<std::uint8_t>& unit);

    std::string label;
    const KRMtlTextureDescriptor descriptor;

private:
    std::vector<std::vector<std::uint8_t>> m_images; // level-major within each slice
};

class StandInSamplerState final : public KRMtlSamplerState {
public:
    void setLabel(const std::string&) override {}
};

class StandInDepthStencilState final : public KRMtlDepthStencilState {
public:
    void setLabel(const std::string&) override {}
};

class StandInRenderPipelineState final : public KRMtlRenderPipelineState {
public:
    explicit StandInRenderPipelineState(std::string label) : label(std::move(label)) {}
    void setLabel(const std::string& text) override { label = text; }
    std::string label;
};

// Records what it writes, in order, as the state's argument commands: "setArgumentBuffer Upload
// ring+512", "setTexture Albedo at 2", "setSamplerState at 3". Its length and alignment are the
// steering's.
class StandInArgumentEncoder final : public KRMtlArgumentEncoder {
public:
    StandInArgumentEncoder(std::shared_ptr<MetalStandInState> state, int bufferIndex) : bufferIndex(bufferIndex), m_state(std::move(state)) {}
    void setLabel(const std::string&) override {}
    std::size_t encodedLength() const override;
    std::size_t alignment() const override;
    void setArgumentBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset) override;
    void setTexture(const std::shared_ptr<KRMtlTexture>& texture, int index) override;
    void setSamplerState(const std::shared_ptr<KRMtlSamplerState>& sampler, int index) override;

    const int bufferIndex;

private:
    void record(MetalCommand command);

    std::shared_ptr<MetalStandInState> m_state;
};

class StandInFunction final : public KRMtlFunction {
public:
    StandInFunction(std::shared_ptr<MetalStandInState> state, std::string name, std::size_t outputSize = 0, std::size_t patchOutputSize = 0)
        : name(std::move(name)), outputSize(outputSize), patchOutputSize(patchOutputSize), m_state(std::move(state))
    {
    }
    void setLabel(const std::string&) override {}
    std::shared_ptr<KRMtlArgumentEncoder> newArgumentEncoder(int bufferIndex) override
    {
        return std::make_shared<StandInArgumentEncoder>(m_state.lock(), bufferIndex);
    }
    const std::string name;
    const std::size_t outputSize;      // a kernel's record at buffer index 28
    const std::size_t patchOutputSize; // a kernel's record at buffer index 27

private:
    std::weak_ptr<MetalStandInState> m_state; // the state keeps the pipeline descriptors naming functions
};

class StandInComputePipelineState final : public KRMtlComputePipelineState {
public:
    StandInComputePipelineState(std::string label, int width) : label(std::move(label)), m_width(width) {}
    void setLabel(const std::string& text) override { label = text; }
    int threadExecutionWidth() const override { return m_width; }
    std::string label;

private:
    int m_width;
};

// A library read from the test blob format: a first line "mtllib", then one line per function,
// "function <name>", or per kernel, "kernel <name> <record size at 28> <record size at 27>".
class StandInLibrary final : public KRMtlLibrary {
public:
    // Null when the bytes are not in the blob format.
    static std::shared_ptr<StandInLibrary> parse(std::shared_ptr<MetalStandInState> state, const std::uint8_t* bytes, std::size_t size);
    void setLabel(const std::string&) override {}
    std::shared_ptr<KRMtlFunction> newFunction(const std::string& name) override;
    // The blob of a library with these functions, and kernels with the sizes of their output records.
    struct Kernel {
        std::string name;
        std::size_t outputSize = 0;
        std::size_t patchOutputSize = 0;
    };
    static std::string blob(const std::vector<std::string>& functions, const std::vector<Kernel>& kernels = {});

    std::map<std::string, Kernel> functions; // plain functions have sizes 0

private:
    std::shared_ptr<MetalStandInState> m_state;
};

class StandInAccelerationStructure final : public KRMtlAccelerationStructure {
public:
    explicit StandInAccelerationStructure(std::size_t size) : m_size(size) {}
    void setLabel(const std::string& text) override { label = text; }
    std::size_t size() const override { return m_size; }

    // What the stand-in reports a build needs: 256 bytes plus 64 a triangle or instance (scratch:
    // 128 plus 32 a triangle, 16 an instance).
    static KRMtlStructureSizes sizesFor(const KRMtlPrimitiveStructureDescriptor& descriptor);
    static KRMtlStructureSizes sizesFor(const KRMtlInstanceStructureDescriptor& descriptor);

    std::string label;

private:
    std::size_t m_size;
};

class StandInDrawable final : public KRMtlDrawable {
public:
    explicit StandInDrawable(std::shared_ptr<StandInTexture> texture) : m_texture(std::move(texture)) {}
    void setLabel(const std::string&) override {}
    std::shared_ptr<KRMtlTexture> texture() override { return m_texture; }

private:
    std::shared_ptr<StandInTexture> m_texture;
};

} // namespace krtest
