// The end of the program: the ordered shutdown in five logged phases after a session with no way
// back to the menu, the final clean-up that leaves the process with status 0 without running
// static destructors, and the release of the process-wide objects before a failure return.
#pragma once

struct KRProcessRecord;
struct KRSessionRecord;

class KRShutdown {
public:
    // Phases 1 to 5, the session teardown and the final clean-up; never returns.
    [[noreturn]] static void orderedShutdown(KRProcessRecord& process, KRSessionRecord& session);
    // The final clean-up alone (the window closed while the menus were shown); never returns.
    [[noreturn]] static void finalCleanup(KRProcessRecord& process);

    // The five phases; every step skips what does not exist.
    static void runPhases(KRProcessRecord& process, KRSessionRecord& session);
    // The final clean-up up to the process exit: interface, audio and video managers, logger.
    static void releaseInterface(KRProcessRecord& process);
    // Before a failure return (and when the record goes): the process-wide objects in the reverse
    // order of their making; a second call finds nothing left.
    static void releaseProcess(KRProcessRecord& process);

private:
    static void stopAsyncWork(KRProcessRecord& process);
    static void releaseMap(KRProcessRecord& process, KRSessionRecord& session);
};
