// Steps the game's clock frame by frame for tests: each frame advances the process clock
// (krClockSeconds, through its seam) by the frame time, then runs the callbacks in the order
// they were added.
#pragma once
#include "support/ScriptedClock.h"

#include <functional>
#include <vector>

namespace krtest {

class FrameRunner {
public:
    struct Frame {
        int index = 0;        // 0 for the first frame run
        double now = 0.0;     // the clock after this frame's step, seconds
        double seconds = 0.0;   // the frame time
    };

    // The clock starts at startSeconds; every frame lasts frameSeconds (30 frames a second by default).
    explicit FrameRunner(double startSeconds = 0.0, double frameSeconds = 1.0 / 30.0);

    FrameRunner& each(std::function<void(const Frame&)> callback);
    // Runs that many frames; the frame indices go on from the last run.
    void run(int frames);
    double now() const { return m_now; }
    int framesRun() const { return m_next; }

private:
    ScriptedClock m_clock;
    double m_now;
    double m_frameSeconds;
    int m_next = 0;
    std::vector<std::function<void(const Frame&)>> m_callbacks;
};

} // namespace krtest
