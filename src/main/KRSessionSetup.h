// The set-up of a game session: the previous session's deferred clean-up, the session's settings
// (map files, day cycle, weather and its rain sound), the world (its resource file with clouds, its
// map and, when a window shows it, its day sky) and the scripted run. The stall watchdog is
// suspended while it runs.
#pragma once

struct KRProcessRecord;
struct KRSessionRecord;

class KRSessionSetup {
public:
    // False when the world did not load (the program then ends with status 1).
    static bool setUp(KRProcessRecord& process, KRSessionRecord& session);

    // Destroys the previous session's terrain modification overlay and the geometry caches.
    static void performDeferredCleanup(KRProcessRecord& process);
    // The session's settings from the working configuration and the hand-over.
    static void configure(KRProcessRecord& process, KRSessionRecord& session);
    // Loads the configured world on the video manager's device; false (reported) when it fails.
    static bool loadWorld(KRProcessRecord& process, KRSessionRecord& session);

private:
    static void chooseWeather(KRProcessRecord& process, KRSessionRecord& session);
    static void startScriptedRun(KRProcessRecord& process, KRSessionRecord& session);
};
