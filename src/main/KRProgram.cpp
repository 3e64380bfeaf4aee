#include "main/KRProgram.h"

#include "main/KRFailureExits.h"
#include "main/KRGameFrame.h"
#include "main/KRInterfaceStartup.h"
#include "main/KRMenuLoop.h"
#include "main/KRProcessRecord.h"
#include "main/KRProcessStartup.h"
#include "main/KRSessionEnd.h"
#include "main/KRServiceWiring.h"
#include "main/KRSessionRecord.h"
#include "main/KRSessionSetup.h"
#include "main/KRShutdown.h"
#include "platform/KRClock.h"
#include "platform/KRPathUtilities.h"

int KRProgram::run(int argc, char** argv)
{
    KRPathUtilities::migrateLegacyUserDirectories();
    return guarded([argc, argv] { return runProcess(argc, argv); });
}

int KRProgram::guarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const std::exception& error) {
        return KRFailureExits::reportFatal(error);
    } catch (...) {
        return KRFailureExits::reportUnknownFatal();
    }
}

int KRProgram::runProcess(int argc, char** argv)
{
    KRProcessRecord process;
    process.arguments.assign(argv + 1, argv + argc);
    process.options = KRLaunchOptions::parse(argc, argv);
    KRServiceWiring::install(process.services);
    process.rejoinServer = [&process](const JoinServerConfig& join, const std::string& reason) {
        return process.rejoin.schedule(join, reason, krClockSeconds());
    };
    KRProcessStartup::prepareProcess(process);
    if (!KRProcessStartup::loadConfiguration(process) || !KRInterfaceStartup::start(process))
        return 1;
    KRMenuLoop menuLoop(process);
    while (menuLoop.nextSession()) {
        KRSessionRecord session;
        if (!KRSessionSetup::setUp(process, session))
            return 1;
        KRGameFrame(process, session).run();
        if (!KRSessionEnd::end(process, session))
            KRShutdown::orderedShutdown(process, session);
    }
    KRShutdown::finalCleanup(process);
}
