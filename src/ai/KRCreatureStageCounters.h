// The creature AI's time per stage: every creature adds the wall time of its frame steps, in
// microseconds, from whichever worker runs it; the frame reads the sums on the main thread, folds
// them into the profiler under the stage names and resets them for the next frame.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

class KRCreatureStageCounters {
public:
    // In the order the frame reports them.
    enum Stage : std::size_t {
        AnimateChar, Behavior, ChannelNav, PathRouting, Detection, Collision,
        Movement, Proximity, AudioAlerts, TerrainSlope, PlayerPos, StageCount,
    };
    // The profiler names ("AI.AnimateChar" …), in stage order.
    static const std::array<const char*, StageCount>& names();

    void add(Stage stage, std::int64_t microseconds);
    std::int64_t microseconds(Stage stage) const;
    void reset();

private:
    std::array<std::atomic<std::int64_t>, StageCount> m_sums{};
};
