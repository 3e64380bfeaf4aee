#include "rhi/gl/KRGLBuffer.h"

#include "rhi/gl/KRGL.h"

namespace {

std::uint64_t nextBufferSerial = 1;

GLenum usageHint(const KRRhiBufferDesc& desc)
{
    return desc.usage == KRRhiBufferDynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

} // namespace

KRGLBuffer::KRGLBuffer(const KRRhiBufferDesc& desc, const void* initialData) : m_desc(desc), m_serial(nextBufferSerial++)
{
    glGenBuffers(1, &m_name);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(desc.size), initialData, usageHint(desc));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

KRGLBuffer::~KRGLBuffer()
{
    glDeleteBuffers(1, &m_name);
}

void KRGLBuffer::write(const void* data, std::size_t bytes)
{
    m_desc.size = bytes;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, usageHint(m_desc));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void KRGLBuffer::writeRange(std::size_t offset, const void* data, std::size_t bytes)
{
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
