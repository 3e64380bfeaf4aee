// The triangle structure of a set of geometries: static (built once, in the frame it is made) or
// dynamic (rebuilt into the structure the GPU is not reading, alternating between two). Builds go
// into the frame's prologue, ahead of the draws that read them.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalBottomLevelAS final : public KRRhiBottomLevelAS {
public:
    // Throws "[Metal] a bottom level needs geometry" without geometries.
    KRMetalBottomLevelAS(KRMetalDevice& device, const KRRhiGeometryDesc* geometries, int count, const char* label, bool dynamic);

    KRMtlPrimitiveStructureDescriptor describe(const KRRhiGeometryDesc* geometries, int count) const;
    void build(const KRRhiGeometryDesc* geometries, int count, int index);
    // Dynamic only: builds into the structure that is not current, growing it when the geometry needs more room.
    void rebuild(const KRRhiGeometryDesc* geometries, int count);
    // The structure last built; null before any build.
    const std::shared_ptr<KRMtlAccelerationStructure>& current() const { return m_structures[static_cast<std::size_t>(m_current)]; }

private:
    void makeSlot(int index, const KRMtlStructureSizes& sizes);
    bool slotHolds(int index, const KRMtlStructureSizes& sizes) const;

    KRMetalDevice& m_device;
    bool m_dynamic;
    std::string m_name;
    int m_current = 0;
    std::array<std::shared_ptr<KRMtlAccelerationStructure>, 2> m_structures;
    std::array<std::shared_ptr<KRMtlBuffer>, 2> m_scratch;
};
