#include "support/FrameRunner.h"

#include <utility>

namespace krtest {

FrameRunner::FrameRunner(double startSeconds, double frameSeconds)
    : m_clock(startSeconds), m_now(startSeconds), m_frameSeconds(frameSeconds)
{
}

FrameRunner& FrameRunner::each(std::function<void(const Frame&)> callback)
{
    m_callbacks.push_back(std::move(callback));
    return *this;
}

void FrameRunner::run(int frames)
{
    for (int i = 0; i < frames; ++i) {
        m_now += m_frameSeconds;
        m_clock.set(m_now);
        const Frame frame{m_next++, m_now, m_frameSeconds};
        for (const auto& callback : m_callbacks) {
            callback(frame);
        }
    }
}

} // namespace krtest
