#include "main/KRJoinDownloadFiles.h"

#include <algorithm>
#include <fstream>
#include <iostream>

#include "mods/KRResourceBundle.h"
#include "resources/PathResolver.h"

void KRJoinDownloadFiles::reset(std::vector<std::string> requested)
{
    m_requested = std::move(requested);
    m_received.clear();
    m_bytesReceived = 0;
    m_byteBudget = kByteCap;
    m_overBudget = false;
}

void KRJoinDownloadFiles::budgetFor(const std::vector<Network::NetworkCallbacks::ManifestEntry>& entries)
{
    std::uint64_t total = 0;
    for (const auto& entry : entries) {
        if (entry.size > kByteCap || total + entry.size < total) {
            total = kByteCap;
            break;
        }
        total += entry.size;
    }
    m_byteBudget = std::min(total + kBudgetMargin, kByteCap);
}

bool KRJoinDownloadFiles::accept(const std::string& path, const std::uint8_t* bytes, std::uint64_t size)
{
    std::string reason;
    if (!PathResolver::isSafeRelativeSubpath(path, reason)) {
        std::cout << "[Download] REJECTED file from host: " << path << " (" << reason << ")\n";
        return false;
    }
    if (std::find(m_requested.begin(), m_requested.end(), path) == m_requested.end()) {
        std::cout << "[Download] REJECTED file from host: " << path << " (not requested)\n";
        return false;
    }
    if (m_overBudget)
        return false;
    m_bytesReceived += size;
    if (m_bytesReceived > m_byteBudget || m_bytesReceived < size) {
        std::cout << "[Download] Host sent more than the " << m_byteBudget / 1048576
                  << " MB this transfer could need; dropping the rest\n";
        m_overBudget = true;
        m_received.clear();
        return false;
    }
    std::vector<std::uint8_t>& file = m_received[path];
    file.insert(file.end(), bytes, bytes + size);
    return true;
}

bool KRJoinDownloadFiles::writeAll(const std::filesystem::path& dataRoot, const std::string& bundleId) const
{
    bool ok = true;
    for (const auto& [path, bytes] : m_received) {
        const bool bundle = !bundleId.empty() && path.rfind(kBundlePrefix, 0) == 0;
        if (!(bundle ? installBundle(bundleId, bytes) : writeFile(dataRoot, path, bytes)))
            ok = false;
    }
    return ok;
}

bool KRJoinDownloadFiles::writeFile(const std::filesystem::path& dataRoot, const std::string& path,
                                    const std::vector<std::uint8_t>& bytes)
{
    std::string reason;
    if (!PathResolver::isSafeRelativeSubpath(path, reason)) {
        std::cout << "[Download] Refusing to write " << path << " (" << reason << ")\n";
        return false;
    }
    const std::filesystem::path target = dataRoot / path;
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) {
        std::cout << "[Download] Failed to create dirs for " << target.string() << ": " << error.message() << "\n";
        return false;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cout << "[Download] Failed to write " << target.string() << "\n";
        return false;
    }
    std::cout << "[Download] Wrote " << bytes.size() << " bytes to " << target.string() << "\n";
    return true;
}

// The archive is kept under the bundle id the join expects, whatever name the host gave it.
bool KRJoinDownloadFiles::installBundle(const std::string& bundleId, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path archive = KRResourceBundle::getBundlePath(bundleId);
    if (archive.empty())
        return false;
    std::error_code error;
    std::filesystem::create_directories(archive.parent_path(), error);
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cout << "[Download] Failed to write " << archive.string() << "\n";
        return false;
    }
    return KRResourceBundle::extract(bundleId);
}
