// Retries a relay join that failed: a join with a relay code is tried again after a growing delay
// (1.5 s more for each attempt), at most three times; a direct join is never retried. The menu
// loop starts the scheduled join once its time has come.
#pragma once
#include <cstdint>
#include <string>

#include "session/JoinServerConfig.h"

class KRRejoinScheduler {
public:
    static constexpr std::int32_t kMaxAttempts = 3;
    static constexpr double kDelayStepSeconds = 1.5;

    // Schedules the join again at now + attempts × 1.5 s and says why; false (and nothing
    // scheduled) for a join without a relay code or after the last attempt.
    bool schedule(const JoinServerConfig& target, const std::string& reason, double now);
    // Whether a scheduled join's time has come.
    bool due(double now) const { return pending && now >= at; }
    // A join that reached its session: the next failure starts counting again.
    void succeeded();
    // A join that failed for good or was cancelled: nothing more is tried for it.
    void stop();

    std::int32_t attempts = 0;
    bool pending = false;
    double at = 0.0;          // process clock seconds
    JoinServerConfig join;    // the join to try again
};
