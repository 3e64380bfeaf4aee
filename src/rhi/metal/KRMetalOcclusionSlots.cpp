#include "rhi/metal/KRMetalOcclusionSlots.h"

#include <cstring>
#include <stdexcept>

std::uint32_t KRMetalOcclusionSlots::allocate()
{
    if (!m_free.empty()) {
        const std::uint32_t slot = m_free.back();
        m_free.pop_back();
        return slot;
    }
    if (m_nextFresh < slotCount)
        return m_nextFresh++;
    throw std::runtime_error("[Metal] occlusion slots exhausted");
}

void KRMetalOcclusionSlots::release(std::uint32_t slot)
{
    m_free.push_back(slot);
}

std::uint64_t KRMetalOcclusionSlots::result(std::uint32_t slot) const
{
    std::uint64_t count = 0;
    std::memcpy(&count, static_cast<const std::uint8_t*>(m_counts->contents()) + std::size_t{slot} * sizeof count, sizeof count);
    return count;
}

void KRMetalOcclusionSlots::clear()
{
    m_free.clear();
    m_counts.reset();
}
