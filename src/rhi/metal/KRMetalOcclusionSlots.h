// The 256 occlusion sample counters of a Metal device, one u64 each in one shared buffer, handed out
// to occlusion queries and taken back most recently freed first.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "rhi/metal/KRMetalApi.h"

class KRMetalOcclusionSlots {
public:
    static constexpr std::uint32_t slotCount = 256;

    // The zeroed shared buffer of slotCount counters that render passes count visible samples into.
    void setCounts(std::shared_ptr<KRMtlBuffer> counts) { m_counts = std::move(counts); }
    const std::shared_ptr<KRMtlBuffer>& counts() const { return m_counts; }

    // Throws "[Metal] occlusion slots exhausted" when every slot is held.
    std::uint32_t allocate();
    void release(std::uint32_t slot);
    std::uint64_t result(std::uint32_t slot) const;
    void clear();

private:
    std::shared_ptr<KRMtlBuffer> m_counts;
    std::vector<std::uint32_t> m_free;
    std::uint32_t m_nextFresh = 0;
};
