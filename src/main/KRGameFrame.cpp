#include "main/KRGameFrame.h"

#include <imgui.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "ai/KRAnimalCallSystem.h"
#include "ai/KRChaseRouteMaps.h"
#include "ai/KRCreatureContactResolver.h"
#include "ai/KRPackScriptDirector.h"
#include "ai/KRPathfindingService.h"
#include "ai/KRSpawnController.h"
#include "main/KRFailureExits.h"
#include "main/KRFoliagePushFeed.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionRecord.h"
#include "main/KRSkyView.h"
#include "network/NetworkManager.h"
#include "platform/DebugConfig.h"
#include "platform/KRClock.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRProfiler.h"
#include "platform/shell/KRScriptedRun.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenshot.h"
#include "render/KRFrameLimiter.h"
#include "rhi/KRRhiDevice.h"
#include "session/KRSessionRequests.h"

namespace {

// A profiler scope opened only on the profiler's own thread.
class OwnerScope {
public:
    explicit OwnerScope(const char* name) : m_open(KRProfiler::GetInstance().isOwnerThread())
    {
        if (m_open)
            KRProfiler::GetInstance().BeginScope(name);
    }
    ~OwnerScope()
    {
        if (m_open)
            KRProfiler::GetInstance().EndScope();
    }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    bool m_open;
};

} // namespace

bool screenshotHud = KRGameFrame::screenshotHudRequested();

bool KRGameFrame::screenshotHudRequested() { return std::getenv("KR_SCREENSHOT_HUD") != nullptr; }

KRGameFrame::KRGameFrame(KRProcessRecord& process, KRSessionRecord& session, Sleep sleep)
    : m_process(process), m_session(session), m_sleep(std::move(sleep)), m_last(krClockSeconds()),
      m_debugOverlay(DebugConfig::getInstance().imguiDebug)
{
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

void KRGameFrame::run()
{
    while (!shouldLeave()) {
        try {
            runFrame();
        } catch (const std::exception& error) {
            KRFailureExits::reportFrameException(error);
            return;
        }
    }
}

bool KRGameFrame::shouldLeave()
{
    if (m_process.video->window->closeRequested() || g_requestExitToMenu)
        return true;
    followHost();
    return g_requestExitToMenu;
}

// A guest leaves when its host ended the hunt (and then follows it into the lobby) or was lost.
void KRGameFrame::followHost()
{
    const Network::NetworkManager* network = m_process.network.get();
    if (!network || network->isHost())
        return;
    if (network->sessionState() == Network::NetworkManager::Lobby) {
        std::cout << "[Session] Host ended the hunt; following them to the lobby\n";
        g_requestExitToMenu = true;
        m_process.handOver.followHostToLobby = true;
    } else if (network->hostGone()) {
        std::cout << "[Session] Lost the host; returning to the menu\n";
        g_requestExitToMenu = true;
        m_process.handOver.followHostToLobby = false;
    }
}

double KRGameFrame::frameTime(double now, double last) { return std::min(now - last, kMaxFrameSeconds); }

bool KRGameFrame::drawable() const
{
    const KRPlatformWindow& window = *m_process.video->window;
    const KRPlatformWindow::Size size = window.framebufferSize();
    return size.width > 0 && size.height > 0 && !window.iconified();
}

void KRGameFrame::runFrame()
{
    OwnerScope total("Frame_Total");
    KRCrashReporter::instance().heartbeat();
    m_process.video->window->pump();
    if (!drawable()) {
        m_sleep(kMinimisedSleep);
        m_last = krClockSeconds();
        return;
    }
    std::chrono::steady_clock::time_point frameStart;
    double now = 0.0;
    {
        OwnerScope setup("Frame_Setup");
        m_process.video->makeContextCurrent();
        frameStart = m_process.frameLimiter->now();
        now = krClockSeconds();
        m_dt = frameTime(now, m_last);
        m_last = now;
        m_process.failureDrill.duringFrame();
    }
    if (m_session.packScripts) m_session.packScripts->update(now, m_dt);
    if (m_session.animalCalls) m_session.animalCalls->update(now);
    runCreatures(now);
    {
        OwnerScope spawners("AI_Spawners");
        m_session.spawning.update(m_session, now);
    }
    beginScene();
    interfaceFrame(now);
    updateCreatureServices(now);
    renderWorld();
    m_debugOverlay.frame(m_process, m_session, now, m_dt, m_process.imgui != nullptr);
    present();
    endOfFrame(now, frameStart);
}

void KRGameFrame::runCreatures(double now)
{
    OwnerScope behaviour("AI_BehaviorProcessing");
    {
        OwnerScope steps("AI_ParallelProcess");
        KRCreatureStage::Inputs inputs;
        inputs.chaseRoutes = m_session.chaseRoutes.get();
        if (m_session.chaseRoutes)
            inputs.updateChaseRoutes = [this](double at) { m_session.chaseRoutes->update(at); };
        if (KRSpawnController* spawns = m_session.spawning.controller()) {
            inputs.engagement = spawns->engagementSnapshot();
            inputs.setEngagementPlayers = [spawns](std::vector<KRClassicAIController::EngagementPlayer> seen) {
                std::vector<KREngagementPlayer> players;
                for (const auto& p : seen) players.push_back({p.id, p.position, p.alive, p.health});
                spawns->setEngagementPlayers(std::move(players));
            };
        }
        m_creatures.process(m_session.creatures, m_process.services, now, m_dt, inputs);
    }
    KRCreatureStage::reportStageTimes(KRProfiler::GetInstance());
    {
        OwnerScope sync("AI_PhysicsSync");
        KRCreatureStage::settle(m_session.creatures, m_process.audio.get());
    }
    if (m_session.contactResolver) {
        for (KRClassicAIController* creature : m_session.creatures)
            if (KRClassicAIController* killer = m_session.contactResolver->resolve(*creature, now, false))
                m_session.localKiller = killer;
    }
    m_session.spawning.afterCreatures(m_session);
    KRFoliagePushFeed::frame(m_foliagePush, m_session, now);
    // A killer that has left the session (despawned, removed by a restage) is no longer held.
    if (m_session.localKiller &&
        std::find(m_session.creatures.begin(), m_session.creatures.end(), m_session.localKiller) == m_session.creatures.end())
        m_session.localKiller = nullptr;
}

void KRGameFrame::beginScene()
{
    OwnerScope scope("Scene_BeginFrame");
    if (m_process.verboseFrameCount < kVerboseFrames)
        std::cout << "\n=== MAIN RENDER LOOP - Frame " << m_process.verboseFrameCount << " ===\n";
}

void KRGameFrame::interfaceFrame(double now)
{
    OwnerScope scope("ImGui_NewFrame");
    if (m_process.imgui) {
        m_process.imgui->newFrame();
        ImGui::NewFrame();
    }
    if (m_session.scriptedRun)
        m_session.scriptedRun->update(now);
}

void KRGameFrame::updateCreatureServices(double now)
{
    OwnerScope scope("AI_Pathfinding");
    if (m_session.pathfinding)
        m_session.pathfinding->update(now, static_cast<float>(m_dt));
}

void KRGameFrame::renderWorld()
{
    OwnerScope scope("Rendering_Terrain");
    if (m_session.skyView) {
        const KRPlatformWindow::Size size = m_process.video->window->framebufferSize();
        m_session.skyView->render(*m_process.video->device, size.width, size.height);
    }
}

// A screenshot frame leaves the interface out of the picture unless screenshots keep it.
void KRGameFrame::present()
{
    {
        OwnerScope scope("UI_Rendering");
        if (m_process.imgui) {
            ImGui::Render();
            if (!m_session.screenshotRequested || screenshotHud)
                m_process.imgui->render(ImGui::GetDrawData());
        }
    }
    OwnerScope scope("GPU_Sync_SwapBuffers");
    if (m_process.verboseFrameCount < kVerboseFrames)
        std::cout << "  Presenting...\n";
    if (m_session.screenshotRequested) {
        m_session.screenshotRequested = false;
        const KRPlatformWindow::Size size = m_process.video->window->framebufferSize();
        KRScreenshot::write(m_process.video->device->swapchain(), size.width, size.height, KRScreenshot::directory());
    }
    m_process.video->swapBuffers();
}

void KRGameFrame::endOfFrame(double now, std::chrono::steady_clock::time_point frameStart)
{
    {
        OwnerScope scope("Frame_EndOfFrame");
        m_process.video->window->pump();
        if (m_process.verboseFrameCount < kVerboseFrames) {
            std::cout << "  Frame " << m_process.verboseFrameCount << " complete!\n";
            if (++m_process.verboseFrameCount == kVerboseFrames)
                std::cout << "=== Disabling main loop verbose logging after 10 frames ===\n";
            std::cout.flush();
        }
        m_process.frameLimiter->tick();
    }
    report(now);
    m_process.frameLimiter->limitFrame(frameStart);
}

void KRGameFrame::report(double now)
{
    const double interval = m_process.config.profilerReportSeconds;
    if (interval <= 0.0 || now - m_lastReport <= interval)
        return;
    KRProfiler::GetInstance().PrintReport(true);
    m_lastReport = now;
}
