// Occlusion and elapsed-time queries of the Metal device. An occlusion query holds one of the
// device's counters from construction to destruction; GPU time is not measured on Metal.
#pragma once
#include <cstdint>

#include "rhi/KRRhiDevice.h"

class KRMetalDevice;

class KRMetalOcclusionQuery final : public KRRhiOcclusionQuery {
public:
    // Throws when all counters are held.
    explicit KRMetalOcclusionQuery(KRMetalDevice& device);
    ~KRMetalOcclusionQuery() override;

    // False until the query has been ended once and the frame it ended in has completed.
    bool ready() const override;
    std::uint64_t samplesPassed() const override;

    std::uint32_t slot() const { return m_slot; }
    // The command list ends the query in the frame being recorded.
    void ended(std::uint64_t frameSerial) { m_serial = frameSerial; }

private:
    KRMetalDevice& m_device;
    std::uint32_t m_slot;
    std::uint64_t m_serial = 0;
};

class KRMetalElapsedQuery final : public KRRhiElapsedQuery {
public:
    bool ready() const override { return false; }
    std::uint64_t nanoseconds() const override { return 0; }
};
