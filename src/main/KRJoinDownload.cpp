#include "main/KRJoinDownload.h"

#include <iostream>

#include "main/KRProcessRecord.h"
#include "menus/KRMenuSystem.h"
#include "resources/KRResourceId.h"
#include "resources/PathResolver.h"

namespace {

constexpr const char* kNoAnswer = "The host did not respond. Try joining again.";
constexpr const char* kNoAnswerReason = "host did not answer the manifest request";
constexpr const char* kRefused = "The host would not send the files this hunt needs. Ask whoever runs it to share them.";
constexpr const char* kTransferFailed = "The download from the host failed. Try joining again.";
constexpr const char* kTransferErrorReason = "host reported transfer error";
constexpr const char* kWriteFailedReason = "file write failed";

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
    m_files.reset({});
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
    std::cout << "[Download] " << text << "\n";
    leave(text);
}

void KRJoinDownload::leave(const std::string& text)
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
    if (retry(kNoAnswerReason))
        return;
    leave(kNoAnswer);
}

bool KRJoinDownload::retry(const char* reason)
{
    return m_process.rejoinServer && m_process.rejoinServer(m_pending, reason);
}

void KRJoinDownload::requestFiles(std::vector<std::string> paths,
                                  const std::vector<Network::NetworkCallbacks::ManifestEntry>& manifest)
{
    std::cout << "[Download] Requesting " << paths.size() << " non-bundle file(s)\n";
    m_files.reset(std::move(paths));
    m_files.budgetFor(manifest);
    if (m_connection)
        m_connection->sendResourceRequest(m_files.requested());
}

void KRJoinDownload::receiveChunk(const std::string& path, std::uint32_t chunkIndex, std::uint32_t chunkCount,
                                  const std::uint8_t* bytes, std::uint64_t size)
{
    if (!m_files.accept(path, bytes, size))
        return;
    if (KRMenuSystem* menu = m_process.menu.get()) {
        const std::size_t slash = path.find_last_of("/\\");
        const float progress = chunkCount > 0 ? static_cast<float>(chunkIndex + 1) / static_cast<float>(chunkCount) : 1.0f;
        menu->showLoadingOverlay(progress, slash == std::string::npos ? path : path.substr(slash + 1));
    }
    std::cout << "[Download] " << path << " chunk " << chunkIndex + 1 << "/" << chunkCount << " (" << size
              << " bytes)\n";
}

void KRJoinDownload::finishTransfer(bool success, bool refused, const std::filesystem::path& dataRoot)
{
    if (!success || m_files.overBudget()) {
        if (refused) {
            fail(kRefused);
            return;
        }
        m_active = false;
        if (!retry(kTransferErrorReason))
            fail(kTransferFailed);
        return;
    }
    std::cout << "[Download] Transfer complete — writing " << m_files.fileCount() << " file(s)\n";
    const bool written = m_files.writeAll(dataRoot, m_pending.bundleId);
    m_active = false;
    if (written) {
        concludeJoin();
        std::cout << "[Download] Session starting with downloaded map: " << m_pending.mapResourceId << "\n";
        return;
    }
    if (retry(kWriteFailedReason))
        return;
    if (KRMenuSystem* menu = m_process.menu.get()) {
        menu->hideLoadingOverlay();
        menu->setDownloadCancelCallback({});
    }
    std::cout << "[Download] One or more files failed to write — join aborted\n";
}
