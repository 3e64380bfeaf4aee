// The creature stage of the game frame: every creature of the list that is not dormant takes its
// AI step (on the AI worker pool when enough are active), a stalled step shows as a spike line,
// and the stage times the creatures summed on their workers reach the profiler on the main thread.
#pragma once
#include "main/KRServiceSeams.h"

#include <cstdint>
#include <vector>

class KRClassicAIController;
class KRProfiler;

class KRCreatureStage {
public:
    // Longer than this for the creatures' steps prints the spike line.
    static constexpr double kSpikeSeconds = 0.5;

    // Runs the AI step of the active creatures with the frame's now and dt (seconds), after
    // resetting the stage counters. Main thread.
    void process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services, double now,
                 double dt);
    // Adds this frame's summed stage times to the profiler, one call per stage name. Main thread.
    static void reportStageTimes(KRProfiler& profiler);

    const std::vector<std::uint64_t>& activeIndices() const { return m_active; }

private:
    void fillActive(const std::vector<KRClassicAIController*>& creatures);

    std::vector<std::uint64_t> m_active;   // kept from frame to frame
};
