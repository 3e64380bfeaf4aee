#include "rhi/metal/KRMetalOcclusionQuery.h"

#include "rhi/metal/KRMetalDevice.h"

KRMetalOcclusionQuery::KRMetalOcclusionQuery(KRMetalDevice& device)
    : m_device(device), m_slot(device.occlusionSlots().allocate())
{
}

KRMetalOcclusionQuery::~KRMetalOcclusionQuery()
{
    m_device.occlusionSlots().release(m_slot);
}

bool KRMetalOcclusionQuery::ready() const
{
    return m_serial != 0 && m_device.completedSerial() >= m_serial;
}

std::uint64_t KRMetalOcclusionQuery::samplesPassed() const
{
    return m_device.occlusionSlots().result(m_slot);
}
