#include "render/KRFrameLimiter.h"

#include <cmath>
#include <thread>

#include "platform/KRProfiler.h"

namespace {

float millisecondsBetween(KRFrameLimiter::TimePoint from, KRFrameLimiter::TimePoint to)
{
    return std::chrono::duration<float, std::milli>(to - from).count();
}

} // namespace

KRFrameLimiter::Clock KRFrameLimiter::steadyClock()
{
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }};
}

KRFrameLimiter::KRFrameLimiter(std::int32_t cap, Clock clock) : m_clock(std::move(clock))
{
    setCap(cap);
    m_windowStart = m_clock.now();
}

void KRFrameLimiter::setCap(std::int32_t cap) { m_cap = cap > 0 ? cap : 0; }

void KRFrameLimiter::tick()
{
    const TimePoint now = m_clock.now();
    ++m_framesInWindow;
    if (now - m_windowStart > std::chrono::seconds(1)) {
        m_framesInLastSecond = m_framesInWindow;
        m_framesInWindow = 0;
        m_windowStart = now;
    }
}

void KRFrameLimiter::limitFrame(TimePoint frameStart)
{
    m_lastWaitMs = 0.0f;
    if (m_cap <= 0)
        return;
    KRProfileScope scope("Frame_Limiter_Sleep");
    const TimePoint waitStart = m_clock.now();
    const float budgetMs = 1000.0f / static_cast<float>(m_cap);
    const float remainingMs = budgetMs - millisecondsBetween(frameStart, waitStart);
    if (remainingMs > kSpinMarginMs) {
        const auto sleepNs = static_cast<std::int64_t>(std::ceil((remainingMs - kSpinMarginMs) * 1.0e6f));
        m_clock.sleep(std::chrono::nanoseconds(sleepNs));
    }
    TimePoint now = m_clock.now();
    while (millisecondsBetween(frameStart, now) < budgetMs)
        now = m_clock.now();
    m_lastWaitMs = millisecondsBetween(waitStart, now);
}

void KRFrameLimiter::limitFrame(TimePoint frameStart, std::int32_t cap)
{
    const std::int32_t configured = m_cap;
    if (cap > 0 && (configured <= 0 || cap < configured))
        m_cap = cap;
    limitFrame(frameStart);
    m_cap = configured;
}
