#include "platform/KRGameHelpers.h"

#include "platform/KRPathUtilities.h"

#include <cstdio>
#include <fstream>

namespace KRGameHelpers {

void logStartup(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    appendStartupLog(line);
}

void appendStartupLog(const std::string& line)
{
    const std::filesystem::path logPath = KRPathUtilities::getStartupLogPath();
    std::error_code ignored;
    std::filesystem::create_directories(logPath.parent_path(), ignored);
    std::ofstream log(logPath, std::ios::out | std::ios::app);
    if (log)
        log << line << '\n';
}

LoadPhaseTimer::LoadPhaseTimer(std::string phase)
    : m_phase(std::move(phase)), m_start(std::chrono::steady_clock::now())
{
}

LoadPhaseTimer::~LoadPhaseTimer()
{
    report();
}

void LoadPhaseTimer::report()
{
    if (m_reported)
        return;
    m_reported = true;
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
    char milliseconds[32];
    std::snprintf(milliseconds, sizeof milliseconds, "%.1f", elapsedMs);
    logStartup("[LoadTime] " + m_phase + ": " + milliseconds + " ms");
}

} // namespace KRGameHelpers
