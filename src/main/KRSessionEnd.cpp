#include "main/KRSessionEnd.h"

#include <iostream>

#include "ai/KRClassicAIController.h"
#include "ai/KRPathfindingService.h"
#include "audio/LocalAudioManager.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionRecord.h"
#include "main/KRSkyView.h"
#include "menus/KRMenuSystem.h"
#include "mods/KRModLoader.h"
#include "network/NetworkManager.h"
#include "platform/DebugConfig.h"
#include "platform/KRCrashReporter.h"
#include "platform/shell/KRDebugVisualization.h"
#include "platform/shell/KRScriptedRun.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "session/KRSessionRequests.h"
#include "world/KRTerrainModificationSystem.h"

namespace {

constexpr const char* kBundledConfig = "config.json";

long useCount(const KRSessionRecord& session) { return session.rsc.use_count(); }

} // namespace

bool KRSessionEnd::end(KRProcessRecord& process, KRSessionRecord& session)
{
    cleanUp(process, session);
    process.handOver.automationFollowUp = session.scriptedRun && session.scriptedRun->endedForNextHunt();
    if (!returnsToMenu(g_requestExitToMenu, process.menuAvailable, process.handOver.automationFollowUp))
        return false;
    KRCrashReporter::breadcrumb("MENU", "Returning to menu");
    std::cout << "[Menu] Returning to menu...\n"
              << "[Session] cMapRsc use_count at menu return start: " << useCount(session) << "\n";
    returnToMenu(process, session);
    return true;
}

// The party stays together in the lobby when the host changes the hunt (and can hold it) or the
// host already ended the hunt; otherwise the connection closes, and a guest that lost its host shows
// why in the menu.
void KRSessionEnd::handOverNetwork(KRProcessRecord& process)
{
    Network::NetworkManager* network = process.network.get();
    if (!network)
        return;
    if ((g_requestChangeHunt && network->canEnterLobby()) ||
        network->sessionState() == Network::NetworkManager::Lobby) {
        network->enterLobby();
        std::cout << "[Session] Hunt ended, party held in lobby (code " << network->getJoinCode() << ")\n";
        return;
    }
    if (g_requestChangeHunt)
        std::cout << "[Session] Change Hunt requested but this session cannot be held open (not a relayed host "
                     "session); ending it\n";
    if (!network->isHost() && network->hostGone() && process.menu)
        process.menu->showJoinError(network->hostLossMessage());
    network->disconnect();
    network->shutdown();
    process.network.reset();
}

bool KRSessionEnd::returnsToMenu(bool exitToMenuRequested, bool menuAvailable, bool automationFollowUp)
{
    return exitToMenuRequested && (menuAvailable || automationFollowUp);
}

void KRSessionEnd::cleanUp(KRProcessRecord& process, KRSessionRecord& session)
{
    KRCrashReporter::instance().suspendWatchdog();
    std::cout << "[Session] Cleaning up game session...\n"
              << "[Session] cMapRsc use_count at very start of cleanup: " << useCount(session) << "\n"
              << "[Session] classicAIs.size(): " << session.creatures.size() << "\n";
    handOverNetwork(process);
    g_requestChangeHunt = false;
    clearDebugVisualizationStores();
    if (process.audio) {
        process.audio->stopAllAudio();
        process.audio->unbind();
    }
}

// The world is released piece by piece, each release followed by the resource file's use count, so
// a reference that outlives the session shows in the log.
void KRSessionEnd::returnToMenu(KRProcessRecord& process, KRSessionRecord& session)
{
    g_requestExitToMenu = false;
    saveEarnings(process);
    process.handOver.launchedFromMenu = false;
    process.handOver.joinedHunt = false;
    reloadConfiguration(process);
    std::cout << "[Session] cMapRsc use_count after config reload: " << useCount(session) << "\n";
    if (process.menu)
        process.menu->refreshCurrentScreen();
    std::cout << "[Session] cMapRsc use_count after menu refresh: " << useCount(session) << "\n";
    deferModificationOverlay(process, session);
    std::cout << "[Session] cMapRsc use_count at start of cleanup: " << useCount(session) << "\n";
    session.localKiller = nullptr;
    session.spawning.stop(session);
    std::cout << "[Session] cMapRsc use_count after spawnController: " << useCount(session) << "\n";
    KRClassicAIController::s_trailMap = nullptr;
    KRClassicAIController::s_pathfindingService = nullptr;
    session.pathfinding.reset();
    std::cout << "[Session] cMapRsc use_count after pathfindingService: " << useCount(session) << "\n"
              << "[Session] cMapRsc use_count before final reset: " << useCount(session) << "\n";
    session.skyView.reset();
    session.map.reset();
    session.rsc.reset();
    process.video->window->setPointerCaptured(false);
    if (process.menu)
        process.menu->resumeMenuMusic();
}

// Only a hunt the menu prepared counts toward the menu's profile; a joined hunt's selections were
// the host's and are forgotten.
void KRSessionEnd::saveEarnings(KRProcessRecord& process)
{
    KRMenuSystem* menu = process.menu.get();
    KRPlayerProfile* profile = process.handOver.launchedFromMenu && menu ? menu->currentProfile() : nullptr;
    process.earnings.persist(profile, process.debug->trophiesAndScoreLocked(),
                             [menu] { return menu->saveCurrentProfile(); });
    if (process.handOver.joinedHunt && menu)
        menu->forgetHuntSelections();
}

void KRSessionEnd::reloadConfiguration(KRProcessRecord& process)
{
    KRGameConfiguration& config = process.config;
    config.reload();
    config.loadGameContentFromBase(kBundledConfig);
    if (process.modLoader)
        process.modLoader->mergeIntoConfig(config);
    std::cout << "[Session] Game config reloaded successfully\n";
}

// The overlay lives on, unbound from the map, until the next session's set-up destroys it.
void KRSessionEnd::deferModificationOverlay(KRProcessRecord& process, const KRSessionRecord& session)
{
    std::cout << "[Session] cMapRsc use_count before gameMode_modSystem unbind: " << useCount(session)
              << ", gameMode_modSystem: " << (process.gameModeModSystem ? "set" : "null") << "\n";
    if (process.gameModeModSystem)
        process.gameModeModSystem->bindRscFile(nullptr);
    std::cout << "[Session] cMapRsc use_count after gameMode_modSystem unbind: " << useCount(session) << "\n";
    process.deferredModSystem = std::move(process.gameModeModSystem);
    process.deferredCleanupPending = true;
}
