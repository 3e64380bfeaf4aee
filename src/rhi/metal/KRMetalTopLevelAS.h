// The instance structure of a ray-traced scene, rebuilt from instance records into the structure of
// the current frame slot (two, alternating with the frames in flight). Instance descriptors go
// through the upload ring; the build follows every bottom-level build recorded before it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalTopLevelAS final : public KRRhiTopLevelAS {
public:
    static constexpr std::size_t descriptorBytes = 68;

    KRMetalTopLevelAS(KRMetalDevice& device, unsigned capacity, const char* label);

    unsigned capacity() const override { return m_capacity; }
    // Instances beyond the capacity, or without a built bottom level, are left out; with none left
    // the scene holds one placeholder instance that no ray hits.
    void build(const KRRhiInstance* instances, unsigned count);
    const std::shared_ptr<KRMtlAccelerationStructure>& current() const { return m_structures[static_cast<std::size_t>(m_current)]; }
    const std::vector<std::shared_ptr<KRMtlAccelerationStructure>>& instancedStructures() const { return m_instanced; }
    std::weak_ptr<const int> liveness() const { return m_liveness; }

private:
    std::uint32_t indexOf(const std::shared_ptr<KRMtlAccelerationStructure>& structure);
    void writePlaceholder(std::uint8_t* descriptor);

    std::shared_ptr<const int> m_liveness = std::make_shared<const int>(0);
    KRMetalDevice& m_device;
    unsigned m_capacity;
    int m_current = 0;
    std::array<std::shared_ptr<KRMtlAccelerationStructure>, 2> m_structures;
    std::array<std::shared_ptr<KRMtlBuffer>, 2> m_scratch;
    std::vector<std::shared_ptr<KRMtlAccelerationStructure>> m_instanced;
};
