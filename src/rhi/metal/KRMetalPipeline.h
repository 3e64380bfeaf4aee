// A pipeline description cached by the Metal device under its key.
#pragma once
#include "rhi/KRRhiDevice.h"

class KRMetalPipeline final : public KRRhiPipeline {
public:
    explicit KRMetalPipeline(const KRRhiPipelineDesc& desc) : m_desc(desc) {}
    const KRRhiPipelineDesc& desc() const override { return m_desc; }

private:
    KRRhiPipelineDesc m_desc;
};
