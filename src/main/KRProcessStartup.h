// The first stretch of the program: where the log goes, crash and stall reporting, the working
// folder, the shader source report, the configuration with its fallback, the debug state, content
// providers and mods, the logger, the path resolver, multiplayer availability, the working copies
// and the configuration summary.
#pragma once
#include <string>

#include "config/KRGameConfiguration.h"

struct KRProcessRecord;

class KRProcessStartup {
public:
    static constexpr double kWatchdogSeconds = 45.0;

    // Output, crash handlers and watchdog, launch notes, installation folder, shader sources.
    static void prepareProcess(KRProcessRecord& process);
    // The configuration and everything read from it; false when no configuration could be loaded
    // (the program then ends with status 1).
    static bool loadConfiguration(KRProcessRecord& process);

    // Where shader sources come from, as the start-up report says it.
    static std::string shaderSourceReport(const std::string& overrideDir, std::size_t embeddedCount);
    // Copies the debug switches and creators mode, setting the trophy-and-score lock when any is on.
    static void applyDebugState(const KRGameConfiguration& config);
    static bool multiplayerAvailable(const KRGameConfiguration& config);
    // The configured weather, dry when the video settings turn rain off.
    static KRGameConfiguration::WeatherConfig workingWeather(const KRGameConfiguration& config);
    // The configuration summary lines on standard output.
    static void printSummary(const KRGameConfiguration& config, std::size_t spawnCount);

private:
    static void loadContentAndMods(KRProcessRecord& process);
    static void configureLogger(const KRGameConfiguration& config);
};
