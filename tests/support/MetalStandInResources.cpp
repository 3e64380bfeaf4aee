#include "support/MetalStandInResources.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace krtest {

namespace {

int levelExtent(int size, int level)
{
    return std::max(1, size >> level);
}

} // namespace

bool StandInTexture::compressed(KRMtlPixelFormat format)
{
    const auto value = static_cast<std::uint32_t>(format);
    return value >= 130 && value < 200;
}

int StandInTexture::bytesPerUnit(KRMtlPixelFormat format)
{
    using P = KRMtlPixelFormat;
    switch (format) {
    case P::R8Unorm: case P::Stencil8: return 1;
    case P::R16Float: case P::RG8Unorm: return 2;
    case P::RGBA16Float: case P::BC1_RGBA: case P::BC1_RGBA_sRGB: case P::BC4_RUnorm: return 8;
    case P::RGBA32Float: case P::BC3_RGBA: case P::BC3_RGBA_sRGB: case P::BC5_RGUnorm: return 16;
    default: return 4; // 8-bit RGBA, 32-bit single channels, RG16F and the depth plane of depth formats
    }
}

StandInTexture::StandInTexture(const KRMtlTextureDescriptor& descriptor) : descriptor(descriptor)
{
    for (int slice = 0; slice < slices(); ++slice) {
        for (int level = 0; level < descriptor.mipmapLevelCount; ++level) {
            const KRMtlSize units = levelUnits(level);
            const auto bytes = static_cast<std::size_t>(units.width) * static_cast<std::size_t>(units.height)
                * static_cast<std::size_t>(units.depth) * static_cast<std::size_t>(bytesPerUnit(descriptor.pixelFormat));
            m_images.emplace_back(bytes, 0xcd);
        }
    }
}

int StandInTexture::slices() const
{
    const bool cube = descriptor.type == KRMtlTextureType::TypeCube || descriptor.type == KRMtlTextureType::TypeCubeArray;
    return std::max(1, descriptor.arrayLength) * (cube ? 6 : 1);
}

KRMtlSize StandInTexture::levelUnits(int level) const
{
    KRMtlSize size{levelExtent(descriptor.width, level), levelExtent(descriptor.height, level), 1};
    if (descriptor.type == KRMtlTextureType::Type3D)
        size.depth = levelExtent(descriptor.depth, level);
    if (compressed(descriptor.pixelFormat)) {
        size.width = (size.width + 3) / 4;
        size.height = (size.height + 3) / 4;
    }
    return size;
}

std::vector<std::uint8_t>& StandInTexture::image(int level, int slice)
{
    return m_images.at(static_cast<std::size_t>(slice * descriptor.mipmapLevelCount + level));
}

void StandInTexture::copyRegion(int level, int slice, KRMtlOrigin origin, KRMtlSize size, std::uint8_t* memory,
                                std::size_t bytesPerRow, std::size_t bytesPerImage, bool toTexture)
{
    const int block = compressed(descriptor.pixelFormat) ? 4 : 1;
    const KRMtlSize units = levelUnits(level);
    const auto unitBytes = static_cast<std::size_t>(bytesPerUnit(descriptor.pixelFormat));
    const int columns = std::min((size.width + block - 1) / block, units.width - origin.x / block);
    const int rows = std::min((size.height + block - 1) / block, units.height - origin.y / block);
    std::vector<std::uint8_t>& pixels = image(level, slice);
    for (int z = 0; z < std::min(size.depth, units.depth - origin.z); ++z) {
        for (int row = 0; row < rows; ++row) {
            const std::size_t texel = ((static_cast<std::size_t>(origin.z + z) * static_cast<std::size_t>(units.height)
                                        + static_cast<std::size_t>(origin.y / block + row)) * static_cast<std::size_t>(units.width)
                                       + static_cast<std::size_t>(origin.x / block)) * unitBytes;
            std::uint8_t* linear = memory + static_cast<std::size_t>(z) * bytesPerImage + static_cast<std::size_t>(row) * bytesPerRow;
            const std::size_t length = static_cast<std::size_t>(std::max(columns, 0)) * unitBytes;
            if (toTexture)
                std::memcpy(pixels.data() + texel, linear, length);
            else
                std::memcpy(linear, pixels.data() + texel, length);
        }
    }
}

void StandInTexture::replaceRegion(KRMtlOrigin origin, KRMtlSize size, int level, int slice, const void* bytes, std::size_t bytesPerRow,
                                   std::size_t bytesPerImage)
{
    copyRegion(level, slice, origin, size, static_cast<std::uint8_t*>(const_cast<void*>(bytes)), bytesPerRow, bytesPerImage, true);
}

void StandInTexture::fill(int level, int slice, const std::vector<std::uint8_t>& unit)
{
    std::vector<std::uint8_t>& pixels = image(level, slice);
    for (std::size_t at = 0; at + unit.size() <= pixels.size(); at += unit.size())
        std::memcpy(pixels.data() + at, unit.data(), unit.size());
}

KRMtlStructureSizes StandInAccelerationStructure::sizesFor(const KRMtlPrimitiveStructureDescriptor& descriptor)
{
    std::size_t triangles = 0;
    for (const KRMtlTriangleGeometry& geometry : descriptor.geometries)
        triangles += static_cast<std::size_t>(std::max(geometry.triangleCount, 0));
    return {256 + 64 * triangles, 128 + 32 * triangles};
}

KRMtlStructureSizes StandInAccelerationStructure::sizesFor(const KRMtlInstanceStructureDescriptor& descriptor)
{
    const auto instances = static_cast<std::size_t>(std::max(descriptor.instanceCount, 0));
    return {256 + 64 * instances, 128 + 16 * instances};
}

std::size_t StandInArgumentEncoder::encodedLength() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->steering.argumentBufferLength;
}

std::size_t StandInArgumentEncoder::alignment() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->steering.argumentBufferAlignment;
}

void StandInArgumentEncoder::setArgumentBuffer(const std::shared_ptr<KRMtlBuffer>& buffer, std::size_t offset)
{
    record({"setArgumentBuffer", (buffer ? static_cast<StandInBuffer&>(*buffer).label : "none") + "+" + std::to_string(offset)});
}

void StandInArgumentEncoder::setTexture(const std::shared_ptr<KRMtlTexture>& texture, int index)
{
    record({"setTexture", (texture ? static_cast<StandInTexture&>(*texture).label : "none") + " at " + std::to_string(index)});
}

void StandInArgumentEncoder::setSamplerState(const std::shared_ptr<KRMtlSamplerState>&, int index)
{
    record({"setSamplerState", "at " + std::to_string(index)});
}

void StandInArgumentEncoder::record(MetalCommand command)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->steering.counting)
        ++m_state->calls;
    else
        m_state->argumentCommands.push_back(std::move(command));
}

std::shared_ptr<StandInLibrary> StandInLibrary::parse(std::shared_ptr<MetalStandInState> state, const std::uint8_t* bytes, std::size_t size)
{
    std::istringstream text(std::string(reinterpret_cast<const char*>(bytes), size));
    std::string line;
    if (!std::getline(text, line) || line != "mtllib")
        return nullptr;
    auto library = std::make_shared<StandInLibrary>();
    library->m_state = std::move(state);
    while (std::getline(text, line)) {
        std::istringstream words(line);
        std::string word;
        Kernel entry;
        words >> word >> entry.name;
        if (word == "kernel")
            words >> entry.outputSize >> entry.patchOutputSize;
        if (word == "function" || word == "kernel")
            library->functions[entry.name] = entry;
    }
    return library;
}

std::shared_ptr<KRMtlFunction> StandInLibrary::newFunction(const std::string& name)
{
    const auto found = functions.find(name);
    if (found == functions.end())
        return nullptr;
    return std::make_shared<StandInFunction>(m_state, name, found->second.outputSize, found->second.patchOutputSize);
}

std::string StandInLibrary::blob(const std::vector<std::string>& names, const std::vector<Kernel>& kernels)
{
    std::string text = "mtllib\n";
    for (const std::string& name : names)
        text += "function " + name + "\n";
    for (const Kernel& kernel : kernels)
        text += "kernel " + kernel.name + " " + std::to_string(kernel.outputSize) + " " + std::to_string(kernel.patchOutputSize) + "\n";
    return text;
}

} // namespace krtest
