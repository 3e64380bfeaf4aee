// A vertex or index buffer of the OpenGL back end.
#pragma once
#include <cstdint>

#include "rhi/KRRhiDevice.h"

class KRGLBuffer final : public KRRhiBuffer {
public:
    KRGLBuffer(const KRRhiBufferDesc& desc, const void* initialData);
    ~KRGLBuffer() override;
    KRGLBuffer(const KRGLBuffer&) = delete;
    KRGLBuffer& operator=(const KRGLBuffer&) = delete;

    const KRRhiBufferDesc& desc() const override { return m_desc; }
    // Re-specifies the whole store, so the driver orphans the old one.
    void write(const void* data, std::size_t bytes) override;
    // The caller keeps offset + bytes within the store.
    void writeRange(std::size_t offset, const void* data, std::size_t bytes) override;

    unsigned name() const { return m_name; }
    // Tells buffers apart for the command list, which compares serials, never names.
    std::uint64_t serial() const { return m_serial; }

private:
    KRRhiBufferDesc m_desc;
    unsigned m_name = 0;
    std::uint64_t m_serial;
};
