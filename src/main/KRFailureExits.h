// The places where the program turns a failure into a log line, an error record, a crash report
// or a crash log entry: the outer handlers, the game-loop exception and the map-load failure.
#pragma once
#include <exception>
#include <string>

class KRFailureExits {
public:
    // The outer handlers: "Fatal error: " line, crash report and crash log entry; the status 1.
    static int reportFatal(const std::exception& error);
    static int reportUnknownFatal();
    // A standard exception out of a game frame: printed and written as a crash report.
    static void reportFrameException(const std::exception& error);
    // The map, its resource file or its sky did not load: error record, start-up log, crash log.
    static void reportMapLoadFailure(const std::string& what, const std::string& mapPath, const std::string& rscPath);

    // Appends one crash log entry: "=== Crash at " and the local time, then the exception line.
    static void appendCrashLog(const std::string& exceptionLine);
};
