// Start-up progress lines and the timing of load phases.
#pragma once
#include <chrono>
#include <string>

namespace KRGameHelpers {

// Writes one start-up line to standard output and appends it to the startup log.
void logStartup(const std::string& line);
// Appends one line to the startup log in the user data folder (its folder made first).
void appendStartupLog(const std::string& line);

// Times one phase of loading a session and reports it once, as "[LoadTime] <phase>: <ms> ms".
class LoadPhaseTimer {
public:
    explicit LoadPhaseTimer(std::string phase);
    ~LoadPhaseTimer();
    LoadPhaseTimer(const LoadPhaseTimer&) = delete;
    LoadPhaseTimer& operator=(const LoadPhaseTimer&) = delete;

    // Reports the time since construction, the first time only.
    void report();

private:
    std::string m_phase;
    std::chrono::steady_clock::time_point m_start;
    bool m_reported = false;
};

} // namespace KRGameHelpers
