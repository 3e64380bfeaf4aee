#include "main/KRMenuLoop.h"

#include <imgui.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "main/KRInterfaceStartup.h"
#include "main/KRLobbyColours.h"
#include "main/KRLobbyHold.h"
#include "main/KRProcessRecord.h"
#include "platform/KRAppLauncher.h"
#include "platform/KRClock.h"
#include "platform/KRCrashReporter.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenFrame.h"
#include "render/KRFrameLimiter.h"
#include "render/KRPostProcessing.h"
#include "resources/KRCanonicalContent.h"
#include "rhi/KRRhiDevice.h"
#include "session/KRSessionRequests.h"

KRMenuLoop::KRMenuLoop(KRProcessRecord& process, KRMenuResults::Relaunch relaunch, Sleep sleep)
    : m_process(process), m_relaunch(std::move(relaunch)), m_sleep(std::move(sleep)), m_download(process)
{
    if (!m_relaunch)
        m_relaunch = &KRAppLauncher::replaceProcess;
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

KRMenuLoop::~KRMenuLoop() = default;

bool KRMenuLoop::nextSession()
{
    KRPlatformWindow& window = *m_process.video->window;
    if (window.closeRequested())
        return false;
    g_requestExitToMenu = false;
    g_requestSoftRestart = false;
    KRHandOver& handOver = m_process.handOver;
    handOver.sessionKind = m_process.skipMenu ? KRHandOver::Hunt : KRHandOver::None;
    handOver.launchedFromMenu = false;
    handOver.roomSession = false;
    handOver.hdrRoom = false;
    handOver.mapEditor = false;
    handOver.join.joinSession = false;
    m_process.earnings.trophies.clear();
    const bool followedHost = KRLobbyHold::applies(m_process) && KRLobbyHold(m_process, {}, m_sleep).run();
    if (!followedHost)
        handOver.hunt.reset();   // a hunt record outlives its session only to follow the host
    const bool menuActive = m_process.menu && m_process.menuAvailable;
    if (!followedHost && handOver.sessionKind == KRHandOver::None && menuActive) {
        if (!runMenu())
            return false;
    } else if (!followedHost && !menuActive) {
        handOver.sessionKind = KRHandOver::Hunt;
    }
    if (handOver.launchedFromMenu && m_process.menu)
        applyMenuVideoSettings();
    if (!chooseTrophyArea())
        return nextSession();
    return true;
}

// The two rooms take their map from the trophy area selected in the menu; without one the pass ends
// without a session. Other sessions are no trophy room (a skipped menu keeps the configured one).
bool KRMenuLoop::chooseTrophyArea()
{
    KRHandOver& handOver = m_process.handOver;
    KRGameConfiguration& config = m_process.config;
    handOver.trophyBanner.clear();
    if (handOver.sessionKind != KRHandOver::TrophyRoom && handOver.sessionKind != KRHandOver::CalibrationRoom) {
        if (!m_process.skipMenu)
            config.map.trophyMode = false;
        return true;
    }
    const std::optional<KRMenuSystem::TrophyArea> area =
        m_process.menu ? m_process.menu->selectedTrophyArea() : std::nullopt;
    if (!area) {
        std::cout << "[Trophy] No area selected and no fallback TROPHY.MAP available - aborting trophy session\n";
        handOver.sessionKind = KRHandOver::None;
        handOver.roomSession = false;
        handOver.hdrRoom = false;
        return false;
    }
    std::cout << "[Trophy] Using selected area: " << area->name << "\n";
    const KRCanonicalContent& content = KRCanonicalContent::instance();
    config.map.map = area->mapPath;
    config.map.rsc = area->rscPath;
    config.map.mapPath = content.resolveBaseAsset(config.basePath, area->mapPath);
    config.map.rscPath = content.resolveBaseAsset(config.basePath, area->rscPath);
    config.map.type = area->mapType;
    config.map.trophyMode = true;
    handOver.roomSession = true;
    handOver.trophyBanner = area->banner;
    return true;
}

bool KRMenuLoop::runMenu()
{
    KRMenuSystem& menu = *m_process.menu;
    KRPlatformWindow& window = *m_process.video->window;
    window.setPointerCaptured(false);
    menu.setActive(true);
    menu.refreshCurrentScreen();
    menu.resumeMenuMusic();
    if (m_process.presence)
        m_process.presence->inMenu();
    m_process.handOver.followHostToLobby = false;
    m_lastFrame = krClockSeconds();
    while (!window.closeRequested() && menu.isActive())
        runMenuFrame();
    if (window.closeRequested() || m_process.handOver.sessionKind == KRHandOver::None)
        return false;
    menu.setActive(false);
    return true;
}

void KRMenuLoop::runMenuFrame()
{
    KRPlatformWindow& window = *m_process.video->window;
    KRCrashReporter::instance().heartbeat();
    window.pump();
    const KRPlatformWindow::Size size = window.framebufferSize();
    if (size.width <= 0 || size.height <= 0 || window.iconified()) {
        m_sleep(kIdleSleep);
        return;
    }
    const auto frameStart = m_process.frameLimiter->now();
    followFramebufferSize(size);
    KRPostProcessing* post = beginMenuScene(size);
    if (m_process.imgui) {
        m_process.imgui->newFrame();
        ImGui::NewFrame();
    }
    const double now = krClockSeconds();
    m_download.frame(now);
    const KRMenuSystem::Result result = rejoinWhenDue(m_process.menu->update(now - m_lastFrame), now);
    m_lastFrame = now;
    m_process.menu->render();
    showHostLobby(now);
    if (m_process.imgui) {
        ImGui::Render();
        m_process.imgui->render(ImGui::GetDrawData());
    }
    if (post)
        post->endScene(false, 0.0f, static_cast<float>(now), 0.0f, 0.0f);
    m_process.video->swapBuffers();
    m_process.frameLimiter->limitFrame(frameStart, kMenuFrameCap);
    handleResult(result);
}

// A host whose party waits in its lobby keeps the connection polled and sees who waits on it.
void KRMenuLoop::showHostLobby(double now)
{
    Network::NetworkManager* network = m_process.network.get();
    if (!network || network->sessionState() != Network::NetworkManager::Lobby || !network->isHost())
        return;
    network->update(now);
    if (m_process.imgui)
        drawHostLobbyIndicator(*network);
}

void KRMenuLoop::drawHostLobbyIndicator(const Network::NetworkManager& network)
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 24.0f, 24.0f), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(320.0f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.82f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                   ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##HostLobbyIndicator", nullptr, flags)) {
        const std::vector<std::string> party = network.partyNames();
        const std::size_t guests = party.empty() ? 0 : party.size() - 1;   // the host comes first
        ImGui::SetWindowFontScale(1.2f);
        if (guests > 0)
            ImGui::TextColored(KRLobbyColours::title, "%zu waiting on you", guests);
        else
            ImGui::TextColored(KRLobbyColours::plain, "Party is empty");
        ImGui::SetWindowFontScale(1.0f);
        for (std::size_t index = 1; index < party.size(); ++index)
            ImGui::TextColored(KRLobbyColours::name, "   %s", party[index].c_str());
        const std::string code = network.getJoinCode();
        if (!code.empty())
            ImGui::TextColored(KRLobbyColours::plain, "Code %s", code.c_str());
        ImGui::TextColored(KRLobbyColours::hint, "Start a hunt to bring them with you.");
    }
    ImGui::End();
}

// A reconnection the rejoin callback scheduled becomes this frame's join once its time has come.
KRMenuSystem::Result KRMenuLoop::rejoinWhenDue(KRMenuSystem::Result result, double now)
{
    KRRejoinScheduler& rejoin = m_process.rejoin;
    if (!rejoin.due(now) || m_download.active())
        return result;
    rejoin.pending = false;
    m_process.handOver.join = rejoin.join;
    m_rejoining = true;
    std::cout << "[Rejoin] Reconnecting with code " << rejoin.join.joinCode << "\n";
    m_process.menu->clearJoinError();
    m_process.menu->showLoadingOverlay(0.0f, "Reconnecting...");
    return KRMenuSystem::Join;
}

void KRMenuLoop::handleResult(KRMenuSystem::Result result)
{
    if (result != KRMenuSystem::Join) {
        KRMenuResults::handle(result, m_process, m_relaunch);
        return;
    }
    KRMenuResults::switchOffCreatorsMode(m_process, "joining");
    if (!m_rejoining)
        m_process.handOver.join = m_process.menu->joinSettings();
    m_rejoining = false;
    m_download.start(m_process.handOver.join);
}

void KRMenuLoop::followFramebufferSize(const KRPlatformWindow::Size& size)
{
    if (size.width == m_lastFramebuffer.width && size.height == m_lastFramebuffer.height)
        return;
    m_lastFramebuffer = size;
    m_process.video->resizePresentTarget();
    m_process.menu->updateViewport(size.width, size.height);
    m_menuPostProcessing.reset();
    m_menuPostProcessingFailed = false;
}

bool KRMenuLoop::menuNeedsPostProcessing() const
{
    const auto& video = m_process.config.video;
    return m_process.menu->calibrationOpen() || m_process.video->hdrActive || video.gamma != 1.0f ||
           video.blackPoint > 0.001f;
}

// Starts the frame's drawing: into the menu's post-processing scene when the frame needs it (the
// calibration wizard's test pattern first), else on the cleared screen.
KRPostProcessing* KRMenuLoop::beginMenuScene(const KRPlatformWindow::Size& size)
{
    KRRhiDevice& device = *m_process.video->device;
    if (!menuNeedsPostProcessing() || m_menuPostProcessingFailed) {
        krBeginScreenFrame(device, 0.0f, 0.0f, 0.0f, 1.0f);
        return nullptr;
    }
    if (!m_menuPostProcessing) {
        try {
            m_menuPostProcessing = std::make_unique<KRPostProcessing>(device, size.width, size.height, m_process.config.basePath);
            m_menuPostProcessing->setDepthOfField(false, 2000.0f, 4000.0f, 4.0f);
        } catch (const std::exception& error) {
            std::cout << "[Menu] Menu frames go without post-processing: " << error.what() << "\n";
            m_menuPostProcessingFailed = true;
            krBeginScreenFrame(device, 0.0f, 0.0f, 0.0f, 1.0f);
            return nullptr;
        }
    }
    configureMenuPostProcessing(*m_menuPostProcessing);
    m_menuPostProcessing->beginScene({0.0f, 0.0f, 0.0f, 1.0f});
    if (m_process.menu->calibrationOpen())
        m_process.menu->renderCalibrationTestPattern(m_process.menu->calibrationStep());
    return m_menuPostProcessing.get();
}

void KRMenuLoop::configureMenuPostProcessing(KRPostProcessing& post)
{
    const auto& video = m_process.config.video;
    post.setColorCorrection(video.gamma, video.blackPoint);
    post.setCrunchiness(video.crunchiness);
    post.sdrBrightness = std::clamp(video.textureBrightness, 0.5f, 2.0f);
    post.setHDR(video.hdrEnabled, video.hdrEnabled ? video.hdrExposure : 1.0f);
    if (video.hdrEnabled) {
        post.setHDRCalibration(video.hdrPaperWhite, video.hdrPeakBrightness, video.hdrShadowDetail);
        post.hdrDisplayOutput = m_process.video->hdrActive;
        post.hdrDisplayHeadroom = m_process.video->hdrToneMapHeadroom();
    }
}

void KRMenuLoop::applyMenuVideoSettings()
{
    const KRMenuSystem::VideoSettings settings = m_process.menu->getCurrentVideoSettings();
    auto& video = m_process.config.video;
    m_process.video->setVSync(video.vsync);
    const std::int32_t limit = KRInterfaceStartup::frameRateLimit(m_process);
    m_process.frameLimiter->setCap(limit);
    std::cout << "[Video] Applying video settings from menu: " << settings.width << "x" << settings.height
              << " fullscreen=" << settings.fullscreen << " vsync=" << video.vsync << " fpsLimit=" << limit << "\n";
}
