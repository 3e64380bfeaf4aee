#include "rhi/metal/KRMetalBottomLevelAS.h"

#include <algorithm>
#include <stdexcept>

#include "rhi/metal/KRMetalBuffer.h"
#include "rhi/metal/KRMetalDevice.h"

namespace {

constexpr std::size_t minimumScratch = 16;

KRMtlTriangleGeometry triangles(const KRRhiGeometryDesc& geometry)
{
    KRMtlTriangleGeometry out;
    if (geometry.vertices) {
        const KRMetalBuffer::Binding vertices = static_cast<KRMetalBuffer*>(geometry.vertices)->binding();
        out.vertexBuffer = vertices.buffer;
        out.vertexOffset = vertices.offset + geometry.vertexOffset;
    }
    out.vertexStride = geometry.vertexStride;
    if (geometry.indices) {
        const KRMetalBuffer::Binding indices = static_cast<KRMetalBuffer*>(geometry.indices)->binding();
        out.indexBuffer = indices.buffer;
        out.indexOffset = indices.offset + geometry.indexOffset;
        out.index32 = geometry.indexFormat != KRRhiIndexFormat::UInt16;
        out.triangleCount = geometry.indexCount / 3;
    } else {
        out.triangleCount = geometry.vertexCount / 3;
    }
    out.opaque = geometry.opaque;
    return out;
}

} // namespace

KRMetalBottomLevelAS::KRMetalBottomLevelAS(KRMetalDevice& device, const KRRhiGeometryDesc* geometries, int count, const char* label,
                                           bool dynamic)
    : m_device(device), m_dynamic(dynamic), m_name(label && *label ? label : "BLAS")
{
    if (!geometries || count <= 0)
        throw std::runtime_error("[Metal] a bottom level needs geometry");
    const KRMtlStructureSizes sizes = device.mtl().accelerationStructureSizes(describe(geometries, count));
    makeSlot(0, sizes);
    if (dynamic)
        makeSlot(1, sizes);
    build(geometries, count, dynamic ? static_cast<int>(device.currentSlot()) : 0);
    if (!dynamic) {
        device.retainUntilComplete(m_scratch[0]);
        m_scratch[0].reset();
    }
}

void KRMetalBottomLevelAS::makeSlot(int index, const KRMtlStructureSizes& sizes)
{
    const auto slot = static_cast<std::size_t>(index);
    m_structures[slot] = m_device.mtl().newAccelerationStructure(sizes.structure);
    m_structures[slot]->setLabel(m_name + " " + std::to_string(index));
    m_scratch[slot] = m_device.mtl().newBuffer(std::max(minimumScratch, sizes.buildScratch), {KRMtlStorageMode::Private, false});
}

bool KRMetalBottomLevelAS::slotHolds(int index, const KRMtlStructureSizes& sizes) const
{
    const auto slot = static_cast<std::size_t>(index);
    return m_structures[slot]->size() >= sizes.structure && m_scratch[slot]->length() >= sizes.buildScratch;
}

KRMtlPrimitiveStructureDescriptor KRMetalBottomLevelAS::describe(const KRRhiGeometryDesc* geometries, int count) const
{
    KRMtlPrimitiveStructureDescriptor descriptor;
    for (int i = 0; i < count; ++i)
        descriptor.geometries.push_back(triangles(geometries[i]));
    descriptor.preferFastBuild = m_dynamic;
    return descriptor;
}

void KRMetalBottomLevelAS::build(const KRRhiGeometryDesc* geometries, int count, int index)
{
    const auto slot = static_cast<std::size_t>(index);
    m_device.prologueBuild(false).build(m_structures[slot], describe(geometries, count), m_scratch[slot], 0);
    m_current = index;
}

void KRMetalBottomLevelAS::rebuild(const KRRhiGeometryDesc* geometries, int count)
{
    if (!m_dynamic || !geometries || count <= 0)
        return;
    const int next = 1 - m_current;
    const KRMtlStructureSizes sizes = m_device.mtl().accelerationStructureSizes(describe(geometries, count));
    if (!slotHolds(next, sizes))
        makeSlot(next, sizes);
    build(geometries, count, next);
}
