// A join's download: before a guest joins a host's hunt, a connection of its own to the host asks
// for the hunt's manifest and fetches what is missing, inside the menu frames. The download
// callbacks (installed by the session wiring) decide from the manifest and call back here; when
// every file is here the pending join becomes the session. A manifest request the host leaves
// unanswered for 5 seconds is given up: the join goes ahead when the map is here, else the rejoin
// callback is asked to try again.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "main/KRJoinDownloadFiles.h"
#include "network/NetworkManager.h"
#include "session/JoinServerConfig.h"

struct KRProcessRecord;

class KRJoinDownload {
public:
    static constexpr double kManifestTimeoutSeconds = 5.0;
    static constexpr const char* kDownloaderName = "__downloader__";

    explicit KRJoinDownload(KRProcessRecord& process);
    ~KRJoinDownload();

    // The menu's join: starts the download connection to the join's host (ignored while one runs).
    void start(const JoinServerConfig& join);
    // Each menu frame: polls the connection, gives up an unanswered manifest request, and closes the
    // connection of a download that has ended.
    void frame(double now);

    bool active() const { return m_active; }
    Network::NetworkManager* connection() { return m_connection.get(); }
    const JoinServerConfig& pendingJoin() const { return m_pending; }

    // What the download callbacks call: the host answered the connection (the manifest is asked
    // for); every file is here (the join becomes the session); the join failed with a text for the
    // menu; the player cancelled.
    void requestManifest(double now);
    void concludeJoin();
    void fail(const std::string& text);
    void cancel();

    // What the download callbacks call for the host's files: the files this join asks of the host
    // (and the manifest's entries that bound what it may send), one received chunk, and the end of
    // the transfer, which writes the files below the game's data folder and starts the session.
    void requestFiles(std::vector<std::string> paths,
                      const std::vector<Network::NetworkCallbacks::ManifestEntry>& manifest);
    void receiveChunk(const std::string& path, std::uint32_t chunkIndex, std::uint32_t chunkCount,
                      const std::uint8_t* bytes, std::uint64_t size);
    void finishTransfer(bool success, bool refused, const std::filesystem::path& dataRoot);
    const KRJoinDownloadFiles& files() const { return m_files; }

private:
    bool mapIsHere() const;
    // Ends the download for good with a text for the menu's join error.
    void leave(const std::string& text);
    void giveUpManifest();
    // Asks the rejoin callback to try again; false when it declines.
    bool retry(const char* reason);

    KRProcessRecord& m_process;
    std::unique_ptr<Network::NetworkManager> m_connection;
    JoinServerConfig m_pending;
    bool m_active = false;
    bool m_manifestOutstanding = false;
    double m_manifestRequestedAt = 0.0;
    KRJoinDownloadFiles m_files;
};
