#include "rhi/gl/KRGLQueries.h"

#include "rhi/gl/KRGL.h"

KRGLQuery::KRGLQuery()
{
    glGenQueries(1, &m_name);
}

KRGLQuery::~KRGLQuery()
{
    glDeleteQueries(1, &m_name);
}

bool KRGLQuery::ready() const
{
    if (!m_ended)
        return false;
    GLuint available = 0;
    glGetQueryObjectuiv(m_name, GL_QUERY_RESULT_AVAILABLE, &available);
    return available == 1;
}

std::uint64_t KRGLQuery::result() const
{
    GLuint64 value = 0;
    glGetQueryObjectui64v(m_name, GL_QUERY_RESULT, &value);
    return value;
}
