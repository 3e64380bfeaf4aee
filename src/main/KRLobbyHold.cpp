#include "main/KRLobbyHold.h"

#include <imgui.h>

#include <cmath>
#include <iostream>
#include <thread>

#include "main/KRLobbyColours.h"
#include "main/KRProcessRecord.h"
#include "menus/KRMenuSystem.h"
#include "mods/KRModLoader.h"
#include "mods/KRResourceBundle.h"
#include "mods/KRResourceManifest.h"
#include "network/core/KRJoinFileCheck.h"
#include "platform/KRClock.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRInputFrame.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "platform/window/KRScreenFrame.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"
#include "rhi/KRRhiDevice.h"

namespace {

constexpr const char* kNoManifest = "The host did not say what the next hunt needs. Reconnecting to check...";
constexpr const char* kFilesMissing = "The next hunt needs files you do not have. Reconnecting to fetch them...";
constexpr const char* kMapMissing = "You do not have the map the host chose. Reconnecting to download it...";
constexpr const char* kRejoinReason = "lobby follow needs files";

} // namespace

KRLobbyHold::KRLobbyHold(KRProcessRecord& process, Clock clock, Sleep sleep)
    : m_process(process), m_network(*process.network), m_clock(std::move(clock)), m_sleep(std::move(sleep))
{
    if (!m_clock)
        m_clock = krClockSeconds;
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); };
}

bool KRLobbyHold::applies(const KRProcessRecord& process)
{
    return process.handOver.followHostToLobby && process.network &&
           process.network->sessionState() == Network::NetworkManager::Lobby && !process.network->isHost();
}

bool KRLobbyHold::run()
{
    std::cout << "[Lobby] Waiting for the host to start the next hunt...\n";
    if (m_process.presence)
        m_process.presence->waitingForHunt();
    m_process.handOver.followHostToLobby = false;
    m_process.video->window->setPointerCaptured(false);
    Step step = Step::Continue;
    while (step == Step::Continue && !m_process.video->window->closeRequested())
        step = iterate();
    if (step == Step::Accepted) {
        startJoin();
        return true;
    }
    leave();
    return false;
}

KRLobbyHold::Step KRLobbyHold::iterate()
{
    KRCrashReporter::instance().heartbeat();
    const KRInputFrame& input = m_process.video->window->pump();
    const double now = m_clock();
    m_network.update(now);
    const Step step = m_pending ? awaitManifest(now) : takeStart(now);
    if (step != Step::Continue)
        return step;
    if (m_network.hostGone()) {
        std::cout << "[Lobby] Host left; returning to the menu\n";
        m_cannotFollow = m_network.hostLossMessage();
        return Step::Ended;
    }
    if (escapeNewlyPressed(input) || m_leavePressed) {
        std::cout << "[Lobby] Player left the lobby\n";
        return Step::Ended;
    }
    const KRPlatformWindow::Size size = m_process.video->window->framebufferSize();
    if (size.width > 0 && size.height > 0)
        drawScreen(now);
    m_sleep(kIterationSleep);
    return Step::Continue;
}

// A start that names a content bundle not yet known to be complete waits for the host's manifest.
KRLobbyHold::Step KRLobbyHold::takeStart(double now)
{
    Start start;
    if (!m_network.takePendingSessionStart(start))
        return Step::Continue;
    if (start.bundleId.empty() || KRResourceBundle::exists(start.bundleId) ||
        m_process.checkedBundles.count(start.bundleId) != 0)
        return accept(start);
    std::cout << "[Lobby] New bundle " << start.bundleId << "; asking the host what the next hunt needs\n";
    m_network.sendManifestRequest();
    m_pending = std::move(start);
    m_pendingSince = now;
    return Step::Continue;
}

KRLobbyHold::Step KRLobbyHold::awaitManifest(double now)
{
    Network::NetworkManager::LobbyManifest manifest;
    const bool arrived = m_network.takeLobbyManifest(manifest);
    if (!arrived && now - m_pendingSince <= kManifestWaitSeconds)
        return Step::Continue;
    const Start start = std::move(*m_pending);
    m_pending.reset();
    if (!arrived)
        return cannotFollow(kNoManifest);
    const KRJoinFileCheck::Verdict verdict =
        KRJoinFileCheck::check(manifest.entries, manifest.storeMods, KRModLoader::getModsDirectory(),
                               m_process.config.basePath, &KRResourceManifest::installedModVersion);
    if (verdict.needsDownload || !verdict.storeShortfall.empty())
        return cannotFollow(kFilesMissing);
    m_process.checkedBundles.insert(start.bundleId);
    std::cout << "[Lobby] All " << manifest.entries.size() << " files of the next hunt are here\n";
    return accept(start);
}

KRLobbyHold::Step KRLobbyHold::accept(const Start& start)
{
    JoinServerConfig& join = m_process.handOver.join;
    join.mapResourceId = start.mapPath;
    join.rscResourceId = start.rscPath;
    join.mapType = start.gameKind;
    join.bundleId = start.bundleId;
    join.hostTimeOfDay = start.timeOfDay;
    join.weather = start.weather.kind;
    join.weatherIntensity = start.weather.intensity;
    join.sessionRules = start.rules;
    const std::string hostAddress = m_network.hostAddress();
    join.hostAddress = hostAddress.empty() ? m_process.config.multiplayer.address : hostAddress;
    const PathResolver fallback(m_process.config.basePath);
    const PathResolver& resolver = m_process.pathResolver ? *m_process.pathResolver : fallback;
    const auto local = [&resolver](const std::string& id) {
        return KRResourceId::parse(id).resolveChecked(resolver, KRResourceId::Origin::Remote).has_value();
    };
    if (!local(start.mapPath) || !local(start.rscPath))
        return cannotFollow(kMapMissing);
    join.groups = start.groups;
    join.huntables = start.huntables;
    if (HuntSessionConfig* hunt = m_process.handOver.hunt ? &*m_process.handOver.hunt : nullptr) {
        hunt->timeOfDay = start.timeOfDay;
        hunt->weather = start.weather.kind;
        hunt->weatherIntensity = start.weather.intensity;
        hunt->huntables = start.huntables;
        hunt->spawnGroups = std::set<std::string>(start.groups.begin(), start.groups.end());
    }
    std::cout << "[Lobby] Host started the next hunt: " << start.mapPath << " (weather="
              << static_cast<int>(start.weather.kind) << " groups=" << start.groups.size()
              << " huntables=" << start.huntables.size() << ")\n";
    return Step::Accepted;
}

// The rejoin callback may reconnect through the menu's join path, which fetches what is missing.
KRLobbyHold::Step KRLobbyHold::cannotFollow(std::string message)
{
    std::cout << "[Lobby] Cannot follow: " << message << "\n";
    JoinServerConfig join = m_process.handOver.join;
    if (join.joinCode.empty())
        join.joinCode = m_network.getJoinCode();
    const bool rejoining = m_process.rejoinServer && m_process.rejoinServer(join, kRejoinReason);
    if (!rejoining)
        message += " Rejoin from the menu with their code.";
    m_cannotFollow = std::move(message);
    return Step::Ended;
}

bool KRLobbyHold::escapeNewlyPressed(const KRInputFrame& input)
{
    const bool down = input.keyDown(kEscapeKey);
    const bool pressed = down && !m_escapeHeld;
    m_escapeHeld = down;
    return pressed;
}

void KRLobbyHold::startJoin()
{
    KRHandOver& handOver = m_process.handOver;
    handOver.join.joinSession = true;
    handOver.joinedHunt = true;
    handOver.launchedFromMenu = true;
    handOver.sessionKind = KRHandOver::Hunt;
    handOver.roomSession = false;
    m_process.earnings.trophies.clear();
    if (m_process.menu)
        m_process.menu->pauseMenuMusic();
}

void KRLobbyHold::leave()
{
    m_network.disconnect();
    m_network.shutdown();
    m_process.network.reset();
    if (!m_cannotFollow.empty() && m_process.menu)
        m_process.menu->showJoinError(m_cannotFollow);
}

void KRLobbyHold::drawScreen(double now)
{
    krBeginScreenFrame(*m_process.video->device, 0.0f, 0.0f, 0.0f, 1.0f);
    if (m_process.imgui) {
        m_process.imgui->newFrame();
        ImGui::NewFrame();
        drawLobbyWindow(now);
        ImGui::Render();
        m_process.imgui->render(ImGui::GetDrawData());
    }
    m_process.video->swapBuffers();
}

void KRLobbyHold::drawLobbyWindow(double now)
{
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowSize(ImVec2(520.0f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.92f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f, 24.0f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("##LobbyScreen", nullptr, flags)) {
        ImGui::SetWindowFontScale(1.5f);
        ImGui::TextColored(KRLobbyColours::title, "Waiting for the next hunt");
        ImGui::SetWindowFontScale(1.0f);
        const int dots = 1 + static_cast<int>(std::fmod(now * 1.5, 3.0));
        ImGui::TextColored(KRLobbyColours::plain, "The host is choosing a map%s", std::string(static_cast<std::size_t>(dots), '.').c_str());
        ImGui::Separator();
        ImGui::TextColored(KRLobbyColours::plain, "In this party");
        drawParty();
        drawJoinCode();
        if (ImGui::Button("Leave party", ImVec2(200.0f, 36.0f)))
            pressLeave();
        ImGui::SameLine();
        ImGui::TextColored(KRLobbyColours::hint, "  or press Esc");
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

void KRLobbyHold::drawParty()
{
    const std::vector<std::string> party = m_network.partyNames();
    if (party.empty())
        ImGui::TextColored(KRLobbyColours::hint, "   (waiting for the host)");
    for (std::size_t index = 0; index < party.size(); ++index)
        ImGui::TextColored(KRLobbyColours::name, "   %s%s", party[index].c_str(), index == 0 ? "  (host)" : "");
}

void KRLobbyHold::drawJoinCode()
{
    const std::string code = m_network.getJoinCode();
    if (code.empty())
        return;
    ImGui::Separator();
    ImGui::TextColored(KRLobbyColours::plain, "Join code");
    ImGui::SetWindowFontScale(1.2f);
    ImGui::TextColored(KRLobbyColours::code, " %s", code.c_str());
    ImGui::SetWindowFontScale(1.0f);
    ImGui::SameLine();
    if (ImGui::Button("Copy"))
        ImGui::SetClipboardText(code.c_str());
}
