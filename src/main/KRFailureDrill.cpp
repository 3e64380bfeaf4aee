#include "main/KRFailureDrill.h"

#include <cstdlib>
#include <stdexcept>

KRFailureDrill KRFailureDrill::fromEnvironment()
{
    const char* text = std::getenv("KR_FAILURE_DRILL");
    return KRFailureDrill(text ? parse(text) : None);
}

KRFailureDrill::Kind KRFailureDrill::parse(const std::string& text)
{
    for (Kind kind : {FrameException, FrameUnknown, SetupStep}) {
        if (text == name(kind))
            return kind;
    }
    return None;
}

const char* KRFailureDrill::name(Kind kind)
{
    switch (kind) {
    case FrameException: return "frame";
    case FrameUnknown: return "frame-unknown";
    case SetupStep: return "setup";
    case None: break;
    }
    return "";
}

void KRFailureDrill::duringFrame() const
{
    if (m_kind == FrameException)
        throw std::runtime_error("failure drill: a frame failed");
    if (m_kind == FrameUnknown)
        throw Fault{};
}

void KRFailureDrill::duringSetup() const
{
    if (m_kind == SetupStep)
        throw std::runtime_error("failure drill: the world's loading failed");
}
