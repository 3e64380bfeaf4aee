#include "main/KRMenuLoop.h"

#include <imgui.h>

#include <iostream>
#include <thread>

#include "main/KRInterfaceStartup.h"
#include "main/KRProcessRecord.h"
#include "platform/KRAppLauncher.h"
#include "platform/KRClock.h"
#include "platform/KRCrashReporter.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenFrame.h"
#include "render/KRFrameLimiter.h"
#include "rhi/KRRhiDevice.h"
#include "session/KRSessionRequests.h"

KRMenuLoop::KRMenuLoop(KRProcessRecord& process, KRMenuResults::Relaunch relaunch, Sleep sleep)
    : m_process(process), m_relaunch(std::move(relaunch)), m_sleep(std::move(sleep))
{
    if (!m_relaunch)
        m_relaunch = &KRAppLauncher::replaceProcess;
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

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
    const bool menuActive = m_process.menu && m_process.menuAvailable;
    if (handOver.sessionKind == KRHandOver::None && menuActive) {
        if (!runMenu())
            return false;
    } else if (!menuActive) {
        handOver.sessionKind = KRHandOver::Hunt;
    }
    if (handOver.launchedFromMenu && m_process.menu)
        applyMenuVideoSettings();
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
    KRRhiDevice& device = *m_process.video->device;
    krBeginScreenFrame(device, 0.0f, 0.0f, 0.0f, 1.0f);
    if (m_process.imgui) {
        m_process.imgui->newFrame();
        ImGui::NewFrame();
    }
    const double now = krClockSeconds();
    const KRMenuSystem::Result result = m_process.menu->update(now - m_lastFrame);
    m_lastFrame = now;
    m_process.menu->render();
    if (m_process.imgui) {
        ImGui::Render();
        m_process.imgui->render(ImGui::GetDrawData());
    }
    m_process.video->swapBuffers();
    m_process.frameLimiter->limitFrame(frameStart, kMenuFrameCap);
    KRMenuResults::handle(result, m_process, m_relaunch);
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
