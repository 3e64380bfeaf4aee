// The program's entry point: starts the process in the fixed start-up order and shuts it down.
#include "config/KRConfigStartup.h"
#include "config/KRGameConfiguration.h"
#include "platform/KRAppLauncher.h"
#include "platform/KRConsoleLog.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRLaunchOptions.h"
#include "platform/KRPathUtilities.h"
#include "platform/KRTerminationHandlers.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr double kWatchdogSeconds = 45.0;

// Older versions kept the user's files under another folder name; move them before anything
// writes there. Messages go to standard error, still the terminal at this point.
void migrateUserFolders()
{
    KRPathUtilities::migrateLegacyUserDirectories();
}

// Headless runs keep their output on the console; others write the user's console log.
void routeOutput(const KRLaunchOptions& options)
{
    if (options.headless)
        KRConsoleLog::keepOnConsole();
    else
        KRConsoleLog::redirectToUserLog();
}

void installCrashAndTerminationHandlers()
{
    KRCrashReporter& reporter = KRCrashReporter::instance();
    reporter.setCrashReportDir(KRPathUtilities::getUserDataDirectory().string());
    reporter.installSignalHandlers();
    installTerminationHandlers();
    reporter.startWatchdog(kWatchdogSeconds);
}

void printLaunchNotes(const KRLaunchOptions& options)
{
    for (const std::string& note : options.notes)
        std::printf("[Startup] %s\n", note.c_str());
}

// Relative paths (the runtime folder, --config candidates) are taken from the installation folder.
void enterInstallationFolder()
{
    const std::string message = KRPathUtilities::enterInstallDirectory(KRAppLauncher::getExecutablePath());
    if (!message.empty())
        std::printf("[Startup] %s\n", message.c_str());
}

void startUp(const KRLaunchOptions& options)
{
    routeOutput(options);
    installCrashAndTerminationHandlers();
    printLaunchNotes(options);
    enterInstallationFolder();
}

void shutDown()
{
    KRCrashReporter::breadcrumb("SHUTDOWN", "Beginning shutdown sequence");
    KRCrashReporter::instance().stopWatchdog();
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    migrateUserFolders();
    const KRLaunchOptions options = KRLaunchOptions::parse(argc, argv);
    try {
        startUp(options);
        KRGameConfiguration config;
        if (!KRConfigStartup::load(config, options)) {
            shutDown();
            return 1;
        }
        // The video and audio managers and the menu and game loop
        // (which closes in order once krTerminationRequested()) start here.
        shutDown();
        return 0;
    } catch (const std::exception& error) {
        KRCrashReporter::instance().writeCrashReport(("Unhandled exception: " + std::string(error.what())).c_str(),
                                                     true, false);
    } catch (...) {
        KRCrashReporter::instance().writeCrashReport("Unhandled unknown exception", true, false);
    }
    return 1;
}
