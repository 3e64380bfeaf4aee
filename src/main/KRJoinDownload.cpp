#include "main/KRJoinDownload.h"

#include <iostream>

#include "main/KRProcessRecord.h"
#include "menus/KRMenuSystem.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

namespace {

constexpr const char* kNoAnswer = "The host did not respond. Try joining again.";
constexpr const char* kNoAnswerReason = "host did not answer the manifest request";

} // namespace

KRJoinDownload::KRJoinDownload(KRProcessRecord& process) : m_process(process) {}

KRJoinDownload::~KRJoinDownload() = default;

void KRJoinDownload::start(const JoinServerConfig& join)
{
    if (m_active) {
        std::cout << "[Download] Join clicked while download in progress — ignoring\n";
        return;
    }
    m_pending = join;
    m_manifestOutstanding = false;
    m_connection = m_process.makeNetworkManager ? m_process.makeNetworkManager() : nullptr;
    if (!m_connection || !m_connection->initialize()) {
        std::cout << "[Download] Failed to initialize download transport\n";
        m_connection.reset();
        return;
    }
    m_active = true;
    if (m_process.installJoinDownloadCallbacks)
        m_process.installJoinDownloadCallbacks(*m_connection, *this);
    m_connection->setLocalPlayerInfo(kDownloaderName, std::string());
    if (!join.relayHost.empty() && !join.joinCode.empty()) {
        std::cout << "[Download] Fetching from the host over the relay (code " << join.joinCode << ")\n";
        m_connection->joinGameViaRelay(join.joinCode, join.relayHost, join.relayPort);
    } else {
        m_connection->joinGame(join.hostAddress, join.port);
    }
    if (KRMenuSystem* menu = m_process.menu.get()) {
        menu->showLoadingOverlay(0.0f, std::string());
        menu->setDownloadCancelCallback([this] { cancel(); });
    }
    std::cout << "[Download] Starting resource download from " << join.hostAddress << ":" << join.port << "\n";
}

void KRJoinDownload::frame(double now)
{
    if (m_active && m_connection) {
        m_connection->update(now);
        if (m_manifestOutstanding && now - m_manifestRequestedAt > kManifestTimeoutSeconds)
            giveUpManifest();
    }
    if (!m_active && m_connection) {
        m_connection->disconnect();
        m_connection.reset();
    }
}

void KRJoinDownload::requestManifest(double now)
{
    std::cout << "[Download] Connected to host, requesting manifest...\n";
    m_connection->sendManifestRequest();
    m_manifestOutstanding = true;
    m_manifestRequestedAt = now;
}

// The pending join becomes the session; the menu loop ends and the session starts as a join.
void KRJoinDownload::concludeJoin()
{
    m_active = false;
    m_manifestOutstanding = false;
    KRHandOver& handOver = m_process.handOver;
    handOver.join = m_pending;
    handOver.join.joinSession = true;
    handOver.joinedHunt = true;
    handOver.launchedFromMenu = true;
    handOver.sessionKind = KRHandOver::Hunt;
    handOver.roomSession = false;
    m_process.rejoin.succeeded();
    if (KRMenuSystem* menu = m_process.menu.get()) {
        menu->pauseMenuMusic();
        menu->setActive(false);
    }
}

void KRJoinDownload::fail(const std::string& text)
{
    m_active = false;
    m_manifestOutstanding = false;
    m_process.rejoin.stop();
    if (KRMenuSystem* menu = m_process.menu.get()) {
        menu->hideLoadingOverlay();
        menu->setDownloadCancelCallback({});
        menu->showJoinError(text);
    }
}

void KRJoinDownload::cancel()
{
    std::cout << "[Download] Cancelled by user\n";
    m_active = false;
    m_manifestOutstanding = false;
    m_process.rejoin.stop();
    if (KRMenuSystem* menu = m_process.menu.get()) {
        menu->hideLoadingOverlay();
        menu->setDownloadCancelCallback({});
    }
}

// Joined ids come from the host, so they resolve only inside the game's folders.
bool KRJoinDownload::mapIsHere() const
{
    const PathResolver fallback(m_process.config.basePath);
    const PathResolver& resolver = m_process.pathResolver ? *m_process.pathResolver : fallback;
    const auto here = [&resolver](const std::string& id) {
        return !id.empty() && KRResourceId::parse(id).resolveChecked(resolver, KRResourceId::Origin::Remote);
    };
    return here(m_pending.mapResourceId) && here(m_pending.rscResourceId);
}

void KRJoinDownload::giveUpManifest()
{
    m_manifestOutstanding = false;
    if (mapIsHere()) {
        std::cout << "[Download] Manifest request timed out — assuming local files are up to date\n";
        concludeJoin();
        return;
    }
    std::cout << "[Download] Manifest request timed out and the map is not here\n";
    m_active = false;
    if (m_process.rejoinServer && m_process.rejoinServer(m_pending, kNoAnswerReason))
        return;
    fail(kNoAnswer);
}
