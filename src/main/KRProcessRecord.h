// Everything the program owns for its whole life, made in start-up order by the start-up stretches
// and released by the shutdown. Objects of subsystems that are not part of this build stay empty,
// and every step that would use them is skipped.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/KRGameConfiguration.h"
#include "main/KRFailureDrill.h"
#include "main/KRHandOver.h"
#include "main/KRHuntEarnings.h"
#include "main/KRServiceSeams.h"
#include "platform/KRLaunchOptions.h"
#include "session/KRRejoinScheduler.h"

class DebugConfig;
class KRDiscordPresence;
class KRFrameLimiter;
class KRJoinDownload;
class KRMenuSystem;
class KRModLoader;
class KRRhiImGui;
class KRTerrainModificationSystem;
class LocalAudioManager;
class LocalVideoManager;
namespace Network {
class NetworkManager;
}
class PathResolver;

struct KRProcessRecord {
    KRProcessRecord();
    ~KRProcessRecord();
    KRProcessRecord(const KRProcessRecord&) = delete;
    KRProcessRecord& operator=(const KRProcessRecord&) = delete;

    std::vector<std::string> arguments;  // the command line after the program's name, as given
    KRLaunchOptions options;
    bool skipMenu = false;              // the entry point's own copies of the launch switches
    bool windowedMenu = false;
    bool userConfigUsed = false;        // the profile's own configuration was chosen
    bool menuInstallGate = false;       // the menu's required-content gate may install archives
    bool multiplayerAvailable = false;

    KRFailureDrill failureDrill;        // where a drill run fails on purpose (nowhere normally)

    KRGameConfiguration config;
    std::unique_ptr<KRModLoader> modLoader;
    std::unique_ptr<PathResolver> pathResolver;
    KRGameConfiguration::WeatherConfig weather;   // the working copy sessions start from

    std::unique_ptr<LocalVideoManager> video;
    std::shared_ptr<LocalAudioManager> audio;   // none: the game is silent
    std::unique_ptr<KRRhiImGui> imgui;
    bool imguiContext = false;                  // an ImGui context was made
    std::unique_ptr<KRMenuSystem> menu;         // none: the program runs without menus
    bool menuAvailable = false;                 // the menu was initialised at start-up
    std::unique_ptr<KRFrameLimiter> frameLimiter;
    std::unique_ptr<KRDiscordPresence> presence;   // rich presence: menus, lobby and hunts
    KRServiceSeams services;
    DebugConfig* debug;                         // the process's debug switches and trophy lock

    // The terrain modification overlay of the running session, and the previous session's, which
    // the next session's set-up destroys.
    std::unique_ptr<KRTerrainModificationSystem> gameModeModSystem;
    std::unique_ptr<KRTerrainModificationSystem> deferredModSystem;
    bool deferredCleanupPending = false;

    // The game network manager, kept across sessions and while a guest waits in its host's lobby;
    // the content bundles found complete in this process; and the rejoin callback, which schedules a
    // reconnection with the join settings and a reason, or declines (none installed: it declines).
    std::unique_ptr<Network::NetworkManager> network;
    std::set<std::string> checkedBundles;
    std::function<bool(const JoinServerConfig&, const std::string& reason)> rejoinServer;
    // A reconnection the rejoin callback scheduled: the menu joins again once its time has come.
    KRRejoinScheduler rejoin;
    // Makes a network manager with its transport (none in a build without one: joins cannot start),
    // and installs the join download's callbacks into its connection.
    std::function<std::unique_ptr<Network::NetworkManager>()> makeNetworkManager;
    std::function<void(Network::NetworkManager&, KRJoinDownload&)> installJoinDownloadCallbacks;

    KRHandOver handOver;              // what the menu loop hands to the next session
    KRHuntEarnings earnings;                    // what the running hunt earned, saved on the way back
    std::int32_t verboseFrameCount = 0;         // the first frames of the process print their progress
};
