// The end of a game session: the clean-up in its fixed order, the choice between the menu and the
// ordered shutdown, and the return path to the menu (the hunt's earnings saved to the profile, the
// configuration reloaded from disk, the terrain modification overlay handed to the deferred
// clean-up, the world released).
#pragma once

struct KRProcessRecord;
struct KRSessionRecord;

class KRSessionEnd {
public:
    // The clean-up; true when the program goes back to the menu (the return path has then run),
    // false when it shuts down.
    static bool end(KRProcessRecord& process, KRSessionRecord& session);

    // Whether a session that ended this way returns to the menu.
    static bool returnsToMenu(bool exitToMenuRequested, bool menuAvailable, bool automationFollowUp);

    static void cleanUp(KRProcessRecord& process, KRSessionRecord& session);
    static void returnToMenu(KRProcessRecord& process, KRSessionRecord& session);

private:
    static void handOverNetwork(KRProcessRecord& process);
    static void saveEarnings(KRProcessRecord& process);
    static void reloadConfiguration(KRProcessRecord& process);
    static void deferModificationOverlay(KRProcessRecord& process, const KRSessionRecord& session);
};
