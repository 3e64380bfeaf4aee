// Caps the frame rate and counts the frames of each second. One limiter lives for the whole process:
// each game frame ends with tick and limitFrame, each menu frame with limitFrame and the menu's cap.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

class KRFrameLimiter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // Where the limiter reads the time and how it sleeps; tests drive both by hand.
    struct Clock {
        std::function<TimePoint()> now;
        std::function<void(std::chrono::nanoseconds)> sleep;
    };
    static Clock steadyClock();

    static constexpr float kSpinMarginMs = 1.5f;   // the sleep stops this far before the deadline

    // cap: frames per second, 0 or below for none; the counting window starts now.
    explicit KRFrameLimiter(std::int32_t cap, Clock clock = steadyClock());

    // Negative caps are stored as 0 (no cap).
    void setCap(std::int32_t cap);
    std::int32_t cap() const { return m_cap; }

    // Counts one frame; the window closes at the first tick more than a second after it began.
    void tick();
    // Waits until the frame has lasted 1000 / cap ms: sleeps to kSpinMarginMs before, then spins.
    void limitFrame(TimePoint frameStart);
    // The same under the stricter of the configured cap and this one (a cap above 0).
    void limitFrame(TimePoint frameStart, std::int32_t cap);

    TimePoint now() const { return m_clock.now(); }
    std::int32_t framesInLastSecond() const { return m_framesInLastSecond; }
    // Milliseconds the last limitFrame slept and spun; 0 when it did not wait.
    float lastWaitMs() const { return m_lastWaitMs; }

private:
    std::int32_t m_cap = 0;
    TimePoint m_windowStart;
    std::int32_t m_framesInWindow = 0;
    std::int32_t m_framesInLastSecond = 0;
    float m_lastWaitMs = 0.0f;
    Clock m_clock;
};
