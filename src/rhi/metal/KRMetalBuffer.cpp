#include "rhi/metal/KRMetalBuffer.h"

#include <algorithm>
#include <cstring>

#include "rhi/metal/KRMetalDevice.h"

KRMetalBuffer::KRMetalBuffer(KRMetalDevice& device, const KRRhiBufferDesc& desc, const void* initialData, const char* label)
    : m_device(device), m_desc(desc), m_label(label ? label : "")
{
    if (dynamic())
        write(initialData, desc.size);
    else if (desc.size != 0)
        fillStatic(initialData, desc.size);
}

void KRMetalBuffer::fillStatic(const void* data, std::size_t bytes)
{
    m_size = bytes;
    m_static = m_device.mtl().newBuffer(std::max<std::size_t>(bytes, 16), {});
    if (!m_label.empty())
        m_static->setLabel(m_label);
    if (data)
        std::memcpy(m_static->contents(), data, bytes);
    else
        std::memset(m_static->contents(), 0, m_static->length());
}

void KRMetalBuffer::stage()
{
    m_stagedGeneration = m_device.commitGeneration();
    if (m_shadow.empty()) {
        m_stagedBuffer.reset();
        m_stagedOffset = 0;
        m_stagedAddress = nullptr;
        return;
    }
    KRMetalDevice::UploadSlice slice = m_device.upload(m_shadow.size(), 16);
    std::memcpy(slice.address, m_shadow.data(), m_shadow.size());
    m_stagedBuffer = std::move(slice.buffer);
    m_stagedOffset = slice.offset;
    m_stagedAddress = slice.address;
}

void KRMetalBuffer::write(const void* data, std::size_t bytes)
{
    if (!dynamic()) {
        fillStatic(data, bytes);
        return;
    }
    m_size = bytes;
    m_shadow.assign(bytes, 0);
    if (data)
        std::memcpy(m_shadow.data(), data, bytes);
    stage();
}

void KRMetalBuffer::writeRange(std::size_t offset, const void* data, std::size_t bytes)
{
    if (!dynamic()) {
        if (!m_static || offset + bytes > m_size)
            return;
        auto previous = m_static;
        m_static = m_device.mtl().newBuffer(previous->length(), {});
        if (!m_label.empty())
            m_static->setLabel(m_label);
        std::memcpy(m_static->contents(), previous->contents(), previous->length());
        std::memcpy(static_cast<std::uint8_t*>(m_static->contents()) + offset, data, bytes);
        return;
    }
    if (offset + bytes > m_shadow.size())
        return;
    std::memcpy(m_shadow.data() + offset, data, bytes);
    if (m_stagedBuffer && m_stagedGeneration == m_device.commitGeneration())
        std::memcpy(m_stagedAddress + offset, data, bytes);
    else
        stage();
}

KRMetalBuffer::Binding KRMetalBuffer::binding()
{
    if (!dynamic())
        return {m_static, 0};
    if (m_stagedGeneration != m_device.commitGeneration())
        stage();
    return {m_stagedBuffer, m_stagedOffset};
}
