// The files a join's download receives from the host, chunk by chunk, and their writing: only the
// paths this guest asked for, each a safe relative path, are taken; the host may send at most the
// budget the manifest allows (what it lists plus 512 MiB, never more than 2 GiB), and anything
// beyond drops every file received. Files are written below the game's data folder; the host's
// content bundle is stored under the expected bundle id and unpacked into its sandbox.
#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "network/core/NetworkCallbacks.h"

class KRJoinDownloadFiles {
public:
    static constexpr std::uint64_t kByteCap = std::uint64_t(2) << 30;          // 2 GiB
    static constexpr std::uint64_t kBudgetMargin = std::uint64_t(512) << 20;   // 512 MiB
    static constexpr const char* kBundlePrefix = "bundles/";

    // A new visit: nothing received, the full cap as budget, the paths that may be asked of the host.
    void reset(std::vector<std::string> requested);
    const std::vector<std::string>& requested() const { return m_requested; }
    // The budget from the manifest: the listed sizes (an entry over the cap, or a sum past it,
    // counts as the cap) plus the margin, at most the cap.
    void budgetFor(const std::vector<Network::NetworkCallbacks::ManifestEntry>& entries);

    // Takes one chunk of a requested file; false when it was rejected or dropped (over budget).
    bool accept(const std::string& path, const std::uint8_t* bytes, std::uint64_t size);
    // Writes every received file (see the class comment); true when all were written. An empty
    // set counts as written.
    bool writeAll(const std::filesystem::path& dataRoot, const std::string& bundleId) const;

    bool overBudget() const { return m_overBudget; }
    std::uint64_t bytesReceived() const { return m_bytesReceived; }
    std::uint64_t byteBudget() const { return m_byteBudget; }
    std::size_t fileCount() const { return m_received.size(); }

private:
    static bool writeFile(const std::filesystem::path& dataRoot, const std::string& path,
                          const std::vector<std::uint8_t>& bytes);
    static bool installBundle(const std::string& bundleId, const std::vector<std::uint8_t>& bytes);

    std::vector<std::string> m_requested;
    std::map<std::string, std::vector<std::uint8_t>> m_received;
    std::uint64_t m_bytesReceived = 0;
    std::uint64_t m_byteBudget = kByteCap;
    bool m_overBudget = false;
};
