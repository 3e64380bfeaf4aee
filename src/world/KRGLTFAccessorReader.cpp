#include "world/KRGLTFAccessorReader.h"

#include <cstring>

namespace {

std::string accessorText(int accessor)
{
    return "accessor " + std::to_string(accessor);
}

std::size_t indexSizeOf(int componentType)
{
    switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return 4;
    default: return 0;
    }
}

std::uint32_t readIndex(const unsigned char* at, std::size_t size)
{
    if (size == 1) {
        return *at;
    }
    if (size == 2) {
        std::uint16_t value = 0;
        std::memcpy(&value, at, sizeof value);
        return value;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

int KRGLTFAccessorReader::componentsOf(int type)
{
    switch (type) {
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    default: return 1;
    }
}

std::size_t KRGLTFAccessorReader::countOf(int accessor) const
{
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= m_document.accessors.size()) {
        return 0;
    }
    return m_document.accessors[static_cast<std::size_t>(accessor)].count;
}

std::optional<KRGLTFAccessorReader::Range> KRGLTFAccessorReader::checkedRange(int accessor, std::size_t elementSize,
                                                                              std::size_t stride,
                                                                              std::string& problem) const
{
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= m_document.accessors.size()) {
        problem = accessorText(accessor) + " does not exist";
        return std::nullopt;
    }
    const tinygltf::Accessor& data = m_document.accessors[static_cast<std::size_t>(accessor)];
    if (data.sparse.isSparse) {
        problem = accessorText(accessor) + " is sparse, which is not supported";
        return std::nullopt;
    }
    if (data.bufferView < 0 || static_cast<std::size_t>(data.bufferView) >= m_document.bufferViews.size()) {
        problem = accessorText(accessor) + " has no buffer view";
        return std::nullopt;
    }
    const tinygltf::BufferView& view = m_document.bufferViews[static_cast<std::size_t>(data.bufferView)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= m_document.buffers.size()) {
        problem = accessorText(accessor) + " has no buffer";
        return std::nullopt;
    }
    const std::size_t bufferSize = m_document.buffers[static_cast<std::size_t>(view.buffer)].data.size();
    if (view.byteOffset > bufferSize || view.byteLength > bufferSize - view.byteOffset) {
        problem = "buffer view " + std::to_string(data.bufferView) + " runs past its buffer";
        return std::nullopt;
    }
    const std::size_t elementStride = view.byteStride != 0 ? view.byteStride : stride;
    if (elementStride < elementSize) {
        problem = accessorText(accessor) + " has a stride shorter than its elements";
        return std::nullopt;
    }
    Range range{nullptr, data.count, elementStride};
    if (data.count == 0) {
        return range;
    }
    const std::size_t available = data.byteOffset <= view.byteLength ? view.byteLength - data.byteOffset : 0;
    if (available < elementSize || (data.count - 1) > (available - elementSize) / elementStride) {
        problem = accessorText(accessor) + " runs past its buffer";
        return std::nullopt;
    }
    range.first = m_document.buffers[static_cast<std::size_t>(view.buffer)].data.data() + view.byteOffset +
                  data.byteOffset;
    return range;
}

std::optional<std::vector<float>> KRGLTFAccessorReader::floats(int accessor, std::string& problem) const
{
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= m_document.accessors.size()) {
        problem = accessorText(accessor) + " does not exist";
        return std::nullopt;
    }
    const tinygltf::Accessor& data = m_document.accessors[static_cast<std::size_t>(accessor)];
    if (data.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
        problem = accessorText(accessor) + " does not hold 32-bit floats";
        return std::nullopt;
    }
    const auto components = static_cast<std::size_t>(componentsOf(data.type));
    const std::size_t elementSize = components * sizeof(float);
    const std::optional<Range> range = checkedRange(accessor, elementSize, elementSize, problem);
    if (!range) {
        return std::nullopt;
    }
    std::vector<float> values(range->count * components);
    for (std::size_t element = 0; element < range->count; ++element) {
        std::memcpy(values.data() + element * components, range->first + element * range->stride, elementSize);
    }
    return values;
}

std::optional<std::vector<std::uint32_t>> KRGLTFAccessorReader::indices(int accessor, std::string& problem) const
{
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= m_document.accessors.size()) {
        problem = accessorText(accessor) + " does not exist";
        return std::nullopt;
    }
    const std::size_t size = indexSizeOf(m_document.accessors[static_cast<std::size_t>(accessor)].componentType);
    if (size == 0) {
        problem = "Unsupported index component type";
        return std::nullopt;
    }
    const std::optional<Range> range = checkedRange(accessor, size, size, problem);
    if (!range) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> values(range->count);
    for (std::size_t element = 0; element < range->count; ++element) {
        values[element] = readIndex(range->first + element * range->stride, size);
    }
    return values;
}
