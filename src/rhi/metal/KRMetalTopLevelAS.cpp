#include "rhi/metal/KRMetalTopLevelAS.h"

#include <algorithm>
#include <cstring>

#include "rhi/metal/KRMetalBottomLevelAS.h"
#include "rhi/metal/KRMetalDevice.h"

namespace {

constexpr std::uint32_t cullingDisabled = 1;
constexpr std::uint32_t userIdBits = 0x00ffffff;

struct InstanceFields {
    std::array<float, 12> transform{}; // four columns of three rows
    std::uint32_t options = 0;
    std::uint32_t mask = 0;
    std::uint32_t intersectionFunctionTableOffset = 0;
    std::uint32_t structureIndex = 0;
    std::uint32_t userId = 0;
};
static_assert(sizeof(InstanceFields) == KRMetalTopLevelAS::descriptorBytes);

void writeDescriptor(std::uint8_t* destination, const InstanceFields& fields)
{
    std::memcpy(destination, &fields, sizeof fields);
}

std::array<float, 12> columnsOf(const glm::mat4& transform)
{
    std::array<float, 12> columns{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 3; ++row)
            columns[static_cast<std::size_t>(column * 3 + row)] = transform[column][row];
    }
    return columns;
}

} // namespace

KRMetalTopLevelAS::KRMetalTopLevelAS(KRMetalDevice& device, unsigned capacity, const char* label)
    : m_device(device), m_capacity(std::max(1u, capacity))
{
    KRMtlInstanceStructureDescriptor sizing;
    sizing.instanceCount = static_cast<int>(m_capacity);
    const KRMtlStructureSizes sizes = device.mtl().accelerationStructureSizes(sizing);
    const std::string name = label && *label ? label : "TLAS";
    for (std::size_t slot = 0; slot < m_structures.size(); ++slot) {
        m_structures[slot] = device.mtl().newAccelerationStructure(sizes.structure);
        m_structures[slot]->setLabel(name + " " + std::to_string(slot));
        m_scratch[slot] = device.mtl().newBuffer(std::max<std::size_t>(16, sizes.buildScratch), {KRMtlStorageMode::Private, false});
    }
}

std::uint32_t KRMetalTopLevelAS::indexOf(const std::shared_ptr<KRMtlAccelerationStructure>& structure)
{
    const auto found = std::find(m_instanced.begin(), m_instanced.end(), structure);
    if (found != m_instanced.end())
        return static_cast<std::uint32_t>(found - m_instanced.begin());
    m_instanced.push_back(structure);
    return static_cast<std::uint32_t>(m_instanced.size() - 1);
}

void KRMetalTopLevelAS::writePlaceholder(std::uint8_t* descriptor)
{
    m_instanced.assign(1, m_device.placeholderBottomLevel().current());
    InstanceFields fields;
    fields.transform = columnsOf(glm::mat4(1.0f));
    writeDescriptor(descriptor, fields);
}

void KRMetalTopLevelAS::build(const KRRhiInstance* instances, unsigned count)
{
    count = std::min(count, m_capacity);
    m_instanced.clear();
    const KRMetalDevice::UploadSlice slice = m_device.upload(std::max(1u, count) * descriptorBytes, 16);
    int written = 0;
    for (unsigned i = 0; i < count; ++i) {
        const KRRhiInstance& instance = instances[i];
        const auto* bottom = static_cast<const KRMetalBottomLevelAS*>(instance.blas);
        if (!bottom || !bottom->current())
            continue;
        InstanceFields fields;
        fields.transform = columnsOf(instance.transform);
        fields.options = cullingDisabled;
        fields.mask = instance.mask;
        fields.structureIndex = indexOf(bottom->current());
        fields.userId = instance.userId & userIdBits;
        writeDescriptor(slice.address + static_cast<std::size_t>(written++) * descriptorBytes, fields);
    }
    if (written == 0) {
        writePlaceholder(slice.address);
        written = 1;
    }
    KRMtlInstanceStructureDescriptor descriptor{m_instanced, written, slice.buffer, slice.offset, descriptorBytes};
    const auto slot = static_cast<int>(m_device.currentSlot());
    m_device.prologueBuild(true).build(m_structures[static_cast<std::size_t>(slot)], descriptor, m_scratch[static_cast<std::size_t>(slot)], 0);
    m_current = slot;
}
