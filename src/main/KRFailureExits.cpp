#include "main/KRFailureExits.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/KRCrashReporter.h"
#include "platform/KRErrorReporter.h"
#include "platform/KRGameHelpers.h"
#include "platform/KRPathUtilities.h"

int KRFailureExits::reportFatal(const std::exception& error)
{
    std::cout << "Fatal error: " << error.what() << std::endl;
    KRCrashReporter::instance().writeCrashReport(("Unhandled exception: " + std::string(error.what())).c_str(), true,
                                                 false);
    appendCrashLog("Exception: " + std::string(error.what()));
    return 1;
}

int KRFailureExits::reportUnknownFatal()
{
    std::cout << "Fatal error: Unknown exception" << std::endl;
    KRCrashReporter::instance().writeCrashReport("Unhandled unknown exception", true, false);
    appendCrashLog("Exception: Unknown exception");
    return 1;
}

void KRFailureExits::reportFrameException(const std::exception& error)
{
    const std::string text = "Game loop exception: " + std::string(error.what());
    std::cout << text << std::endl;
    KRCrashReporter::instance().writeCrashReport(text.c_str(), true, false);
}

void KRFailureExits::reportMapLoadFailure(const std::string& what, const std::string& mapPath,
                                          const std::string& rscPath)
{
    KRErrorReporter& reporter = KRErrorReporter::instance();
    reporter.addError(KRErrorSeverity::Fatal, "Map Loading", "Failed to load map files",
                      what + "\nMap: " + mapPath + "\nRSC: " + rscPath);
    KRGameHelpers::logStartup("Error loading map files: " + what);
    reporter.writeCrashLog();
}

void KRFailureExits::appendCrashLog(const std::string& exceptionLine)
{
    const std::filesystem::path path = KRPathUtilities::getCrashLogPath();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream log(path, std::ios::app);
    if (!log)
        return;
    const std::time_t now = std::time(nullptr);
    log << "=== Crash at " << std::ctime(&now) << exceptionLine << "\n\n";
}
