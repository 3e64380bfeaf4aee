// The 64-bit key under which a device caches the pipeline of a description.
#pragma once
#include <cstdint>

#include "rhi/KRRhiTypes.h"

struct KRRhiPipelineKey {
    std::uint64_t key = 0;        // identifies the pipeline: equal keys share one pipeline
    std::uint64_t layoutHash = 0; // the vertex layout alone (buffers and attributes within their counts)

    // programSerial is the back end's serial of desc.program (0 without a program); programs are keyed
    // by serial, never by address, so a new program at a freed address cannot meet a stale pipeline.
    static KRRhiPipelineKey compute(const KRRhiPipelineDesc& desc, std::uint64_t programSerial);
    static std::uint64_t layoutHashOf(const KRRhiVertexLayout& layout);
    static std::uint64_t fixedFunctionHashOf(const KRRhiFixedFunction& state);
};
