// The lobby hold between hunts: a guest whose host ended the hunt stays connected in the host's
// lobby, waits for the host's next hunt, checks that it has every file that hunt needs (asking the
// host for the hunt's manifest when the hunt names a content bundle not yet checked) and joins it
// without the menus. It ends when the start is accepted, the player leaves (Escape newly pressed or
// "Leave party"), the host goes, the files are not here (the rejoin callback is asked to reconnect),
// or the window closes. Every iteration beats the watchdog, polls the network and sleeps 16 ms.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "network/NetworkManager.h"

struct KRProcessRecord;
struct KRInputFrame;

class KRLobbyHold {
public:
    static constexpr double kManifestWaitSeconds = 10.0;
    static constexpr std::chrono::milliseconds kIterationSleep{16};
    static constexpr int kEscapeKey = 256;

    using Clock = std::function<double()>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    explicit KRLobbyHold(KRProcessRecord& process, Clock clock = {}, Sleep sleep = {});

    // Whether the head of a pass holds in the lobby: the last hunt ended with the host in the lobby,
    // and this machine is a guest of it.
    static bool applies(const KRProcessRecord& process);
    // Runs the hold. True when the host's next hunt was accepted: the hand-over then holds a join over
    // the same connection. Otherwise the connection is closed and any reason the lobby could not be
    // followed is shown in the menu.
    bool run();

    // What the "Leave party" button of the lobby screen does; tests press it.
    void pressLeave() { m_leavePressed = true; }

private:
    using Start = Network::NetworkManager::PendingSessionStart;
    enum class Step { Continue, Accepted, Ended };

    Step iterate();
    Step takeStart(double now);
    Step awaitManifest(double now);
    Step accept(const Start& start);
    Step cannotFollow(std::string message);
    bool escapeNewlyPressed(const KRInputFrame& input);
    void drawScreen(double now);
    void drawLobbyWindow(double now);
    void drawParty();
    void drawJoinCode();
    void startJoin();
    void leave();

    KRProcessRecord& m_process;
    Network::NetworkManager& m_network;
    Clock m_clock;
    Sleep m_sleep;
    std::optional<Start> m_pending;
    double m_pendingSince = 0.0;
    std::string m_cannotFollow;
    bool m_escapeHeld = true;     // Escape already held when the screen first shows does not count
    bool m_leavePressed = false;
};
