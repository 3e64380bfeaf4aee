// A pipeline of the OpenGL back end: its description, the GL program and the vertex-layout hash that
// keys the command list's vertex arrays.
#pragma once
#include <cstdint>

#include "rhi/KRRhiDevice.h"

class KRGLPipeline final : public KRRhiPipeline {
public:
    KRGLPipeline(const KRRhiPipelineDesc& desc, unsigned program, std::uint64_t layoutHash)
        : m_desc(desc), m_program(program), m_layoutHash(layoutHash)
    {
    }
    const KRRhiPipelineDesc& desc() const override { return m_desc; }
    unsigned program() const { return m_program; }
    std::uint64_t layoutHash() const { return m_layoutHash; }

private:
    KRRhiPipelineDesc m_desc;
    unsigned m_program;
    std::uint64_t m_layoutHash;
};
