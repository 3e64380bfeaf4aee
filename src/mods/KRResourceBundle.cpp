#include "mods/KRResourceBundle.h"

#include "platform/KRPathUtilities.h"
#include "mods/KRResourceManifest.h"
#include "resources/KRPathText.h"
#include "resources/PathResolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include <zip.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

// Owns an open archive; discards it unless it was closed.
class ZipArchive {
public:
    explicit ZipArchive(zip_t* archive) : m_archive(archive) {}
    ~ZipArchive() {
        if (m_archive)
            zip_discard(m_archive);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    zip_t* get() const { return m_archive; }
    // Writes the archive out (for a writer) and releases it; false when that fails.
    bool close() {
        if (zip_close(m_archive) != 0)
            return false;
        m_archive = nullptr;
        return true;
    }

private:
    zip_t* m_archive;
};

// Owns a file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool refuseInvalidId(const std::string& id) {
    if (KRResourceBundle::isValidBundleId(id))
        return false;
    std::cout << "[Bundle] Refusing bundle id '" << id << "'\n";
    return true;
}

// Why an archive entry must not become a file: links and special files; empty when it is fine.
std::string entryTypeProblem(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return {};
    const mode_t type = (attributes >> 16) & S_IFMT;
    if (type == S_IFLNK)
        return "symlink entry";
    if (type != 0 && type != S_IFREG)
        return "not a regular file";
    return {};
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

enum class UnpackOutcome { Written, TooLarge, Failed };

struct UnpackedEntry {
    UnpackOutcome outcome = UnpackOutcome::Failed;
    std::uint32_t crc = 0;      // of the bytes written
    std::uint64_t size = 0;     // bytes written
};

// Streams one entry into a new regular file (never through a link, with the default mode),
// writing at most `limit` bytes: an entry that holds more is cut off there as too large.
UnpackedEntry unpackEntry(zip_t* archive, zip_uint64_t index, const fs::path& destination, std::uint64_t limit) {
    UnpackedEntry unpacked;
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    zip_file_t* entry = out.get() < 0 ? nullptr : zip_fopen_index(archive, index, 0);
    if (!entry)
        return unpacked;
    std::vector<char> block(KRResourceBundle::kUnpackBlockBytes);
    uLong crc = crc32(0L, Z_NULL, 0);
    unpacked.outcome = UnpackOutcome::Written;
    while (unpacked.outcome == UnpackOutcome::Written) {
        const zip_int64_t count = zip_fread(entry, block.data(), block.size());
        if (count == 0)
            break;
        if (count < 0) {
            unpacked.outcome = UnpackOutcome::Failed;
        } else if (std::uint64_t(count) > limit - unpacked.size) {
            unpacked.outcome = UnpackOutcome::TooLarge;
        } else if (!writeAll(out.get(), block.data(), std::size_t(count))) {
            unpacked.outcome = UnpackOutcome::Failed;
        } else {
            crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), uInt(count));
            unpacked.size += std::uint64_t(count);
        }
    }
    if (zip_fclose(entry) != 0 && unpacked.outcome == UnpackOutcome::Written)
        unpacked.outcome = UnpackOutcome::Failed;
    unpacked.crc = std::uint32_t(crc);
    return unpacked;
}

// The entry of a path that the manifest sends in the bundle; null when it sends no such file.
const ManifestEntry* sentEntry(const KRResourceManifest& manifest, const std::string& path) {
    auto found = std::find_if(manifest.entries.begin(), manifest.entries.end(),
                              [&](const ManifestEntry& entry) { return entry.path == path; });
    return found != manifest.entries.end() && !found->storeServed ? &*found : nullptr;
}

// The first integer of the cache's format marker; 0 when it is missing or holds none.
int readCacheFormat(const fs::path& marker) {
    std::ifstream in(marker);
    int format = 0;
    return in >> format ? format : 0;
}

bool insideFolder(const fs::path& path, const fs::path& folder) {
    auto canonicalPath = PathResolver::weaklyCanonical(path);
    auto canonicalFolder = PathResolver::weaklyCanonical(folder);
    return canonicalPath && canonicalFolder && PathResolver::startsWith(*canonicalPath, *canonicalFolder);
}

// Removes a file the bundle writer left behind.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The folders made for one unpacked entry, so that a refused entry leaves none of them behind.
class MadeFolders {
public:
    // Creates the folder with its missing parents; false with the error when that fails.
    bool create(const fs::path& folder, std::error_code& error) {
        m_innermost = folder;
        for (fs::path missing = folder; !fs::exists(fs::symlink_status(missing, error)); missing = missing.parent_path()) {
            m_outermost = missing;
            if (missing == missing.parent_path())
                break;
        }
        error.clear();
        fs::create_directories(folder, error);
        return !error;
    }
    // Removes the folders made, innermost first, as long as they are empty.
    void removeEmpty() const {
        if (m_outermost.empty())
            return;
        for (fs::path folder = m_innermost;; folder = folder.parent_path()) {
            std::error_code error;
            fs::remove(folder, error);
            if (error || folder == m_outermost)
                return;
        }
    }

private:
    fs::path m_innermost;
    fs::path m_outermost;   // empty when every folder was there already
};

// Unpacks the entries of one open archive into a bundle's sandbox folder, within the limits
// and, when given, against the host's manifest.
class BundleUnpacker {
public:
    BundleUnpacker(zip_t* archive, fs::path target, const KRResourceManifest* expected,
                   const KRBundleUnpackLimits& limits)
        : m_archive(archive), m_target(std::move(target)), m_expected(expected), m_limits(limits) {}

    // Unpacks the archive's entries in order; true when every one was unpacked.
    bool unpackAll(zip_uint64_t count) {
        if (count > m_limits.maxEntries) {
            std::cout << "[Bundle] REJECTED bundle from host: " << count << " entries, more than the "
                      << m_limits.maxEntries << " a bundle may hold\n";
            return false;
        }
        bool result = true;
        for (zip_uint64_t index = 0; index < count; ++index) {
            const Step step = unpack(index);
            result = result && step == Step::Done;
            if (step == Step::Stop)
                break;
        }
        return result;
    }

private:
    // Done: go on (the entry was unpacked or is not a file); Failed: go on, the bundle fails;
    // Stop: the bundle fails and no later entry is looked at.
    enum class Step { Done, Failed, Stop };

    Step unpack(zip_uint64_t index) {
        const char* rawName = zip_get_name(m_archive, index, ZIP_FL_ENC_RAW);
        if (!rawName) {
            std::cout << "[Bundle] Warning: could not stat entry " << index << '\n';
            return Step::Done;
        }
        std::string name = rawName;
        if (name.ends_with('/') || name.ends_with('\\'))
            return Step::Done;
        std::replace(name.begin(), name.end(), '\\', '/');
        const fs::path destination = m_target / name;
        if (std::string reason = unsafeReason(index, name, destination); !reason.empty()) {
            std::cout << "[Bundle] REJECTED unsafe entry from host: " << name << " (" << reason << ")\n";
            return Step::Stop;
        }
        const ManifestEntry* sent = m_expected ? sentEntry(*m_expected, name) : nullptr;
        if (m_expected && !sent) {
            std::cout << "[Bundle] REJECTED " << name << " from host: the host's manifest does not send it\n";
            return Step::Failed;
        }
        MadeFolders folders;
        std::error_code error;
        if (!folders.create(destination.parent_path(), error)) {
            std::cout << "[Bundle] Failed to create dirs for " << krQuoted(destination) << ": " << error.message() << '\n';
            folders.removeEmpty();
            return Step::Failed;
        }
        const Step step = write(index, name, destination, sent);
        if (step != Step::Done) {
            removeQuietly(destination);
            folders.removeEmpty();
        }
        return step;
    }

    // Why an entry must not be unpacked at all; empty when it may.
    std::string unsafeReason(zip_uint64_t index, const std::string& name, const fs::path& destination) const {
        std::string reason;
        if (!KRResourceManifest::isSafeBundleEntry(name, reason))
            return reason;
        if (reason = entryTypeProblem(m_archive, index); !reason.empty())
            return reason;
        return insideFolder(destination, m_target) ? std::string() : "leads out of the sandbox";
    }

    // Writes one entry to its destination; a step other than Done leaves the file to be removed.
    Step write(zip_uint64_t index, const std::string& name, const fs::path& destination, const ManifestEntry* sent) {
        const std::uint64_t budget = m_limits.maxTotalBytes - std::min(m_written, m_limits.maxTotalBytes);
        const bool sizeFromManifest = sent && sent->size <= budget;
        const UnpackedEntry unpacked = unpackEntry(m_archive, index, destination, sizeFromManifest ? sent->size : budget);
        m_written += unpacked.size;
        if (unpacked.outcome == UnpackOutcome::Failed) {
            std::cout << "[Bundle] Failed to extract " << name << '\n';
            return Step::Failed;
        }
        if (unpacked.outcome == UnpackOutcome::TooLarge && sizeFromManifest) {
            std::cout << "[Bundle] REJECTED " << name << " from host: it unpacks to more than the " << sent->size
                      << " bytes of the host's manifest\n";
            return Step::Failed;
        }
        if (unpacked.outcome == UnpackOutcome::TooLarge) {
            std::cout << "[Bundle] REJECTED bundle from host: it unpacks to more than " << m_limits.maxTotalBytes
                      << " bytes; " << name << " not unpacked\n";
            return Step::Stop;
        }
        if (sent && (unpacked.size != sent->size || unpacked.crc != sent->crc)) {
            std::cout << "[Bundle] REJECTED " << name << " from host: its content does not match the host's manifest\n";
            return Step::Failed;
        }
        std::cout << "[Bundle]   Extracted " << name << " -> " << krQuoted(destination) << '\n';
        return Step::Done;
    }

    zip_t* m_archive;
    fs::path m_target;
    const KRResourceManifest* m_expected;
    KRBundleUnpackLimits m_limits;
    std::uint64_t m_written = 0;   // bytes written so far, refused entries included
};

} // namespace

bool KRResourceBundle::isValidBundleId(const std::string& id) {
    if (id.empty() || id.size() > 64)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    });
}

fs::path KRResourceBundle::getCacheDirectory() {
    return KRPathUtilities::getUserDataDirectory() / "bundles";
}

fs::path KRResourceBundle::getBundleContentDirectory() {
    return KRPathUtilities::getUserDataDirectory() / "bundle_content";
}

fs::path KRResourceBundle::getBundlePath(const std::string& id) {
    if (refuseInvalidId(id))
        return {};
    return getCacheDirectory() / (id + ".zip");
}

fs::path KRResourceBundle::getBundleContentPath(const std::string& id) {
    if (refuseInvalidId(id))
        return {};
    return getBundleContentDirectory() / id;
}

bool KRResourceBundle::exists(const std::string& id) {
    if (id.empty())
        return false;
    const fs::path archive = getBundlePath(id);
    return !archive.empty() && PathResolver::exists(archive);
}

std::uint64_t KRResourceBundle::getBundleSize(const std::string& id) {
    const fs::path archive = getBundlePath(id);
    std::error_code error;
    const std::uintmax_t size = archive.empty() ? 0 : fs::file_size(archive, error);
    return error ? 0 : size;
}

bool KRResourceBundle::createFromManifest(const KRResourceManifest& manifest) {
    const std::vector<ManifestEntry> travelling = manifest.bundledEntries();
    if (travelling.empty())
        return true;
    const std::string& id = manifest.bundleId;
    if (exists(id)) {
        std::cout << "[Bundle] Bundle " << id << " already cached, skipping creation\n";
        return true;
    }
    std::error_code error;
    fs::create_directories(getCacheDirectory(), error);
    if (error) {
        std::cout << "[Bundle] Failed to create cache directory: " << error.message() << '\n';
        return false;
    }
    const fs::path archivePath = getBundlePath(id);
    if (archivePath.empty())
        return false;
    const fs::path temporary = fs::path(archivePath).concat(".tmp");
    std::cout << "[Bundle] Creating bundle " << id << " at " << krQuoted(archivePath) << '\n';

    int openError = 0;
    ZipArchive archive(zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
    if (!archive.get()) {
        std::cout << "[Bundle] Failed to create ZIP file: " << krQuoted(temporary) << '\n';
        return false;
    }
    auto failBundle = [&](const std::string& why) {
        std::cout << "[Bundle] " << why << "; bundle " << id << " not created\n";
        return false;
    };
    for (const ManifestEntry& entry : travelling) {
        // The archive is written when it is closed; a file that cannot be read now would leave
        // the bundle without a file its id promises, so the whole bundle fails instead.
        std::ifstream readable(entry.absolutePath, std::ios::binary);
        if (!readable) {
            std::cout << "[Bundle] Warning: could not read " << krQuoted(entry.absolutePath) << '\n';
            return failBundle("A file of the manifest cannot be read");
        }
        zip_source_t* source = zip_source_file(archive.get(), entry.absolutePath.c_str(), 0, -1);
        const zip_int64_t index = source ? zip_file_add(archive.get(), entry.path.c_str(), source, ZIP_FL_ENC_GUESS) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            std::cout << "[Bundle] Warning: failed to add " << entry.path << " to ZIP\n";
            return failBundle("A file of the manifest cannot be added");
        }
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
        std::cout << "[Bundle]   Added " << entry.path << " (" << fs::file_size(entry.absolutePath, error) << " bytes)\n";
    }
    if (!archive.close()) {
        std::cout << "[Bundle] Failed to finalize ZIP archive\n";
        removeQuietly(temporary);
        return false;
    }
    fs::rename(temporary, archivePath, error);
    if (error) {
        std::cout << "[Bundle] Failed to rename temp bundle: " << error.message() << '\n';
        removeQuietly(temporary);
        return false;
    }
    std::cout << "[Bundle] Bundle created: " << krQuoted(archivePath) << " (" << getBundleSize(id) / 1024 << " KB)\n";
    return true;
}

bool KRResourceBundle::extract(const std::string& id, const KRResourceManifest* expected,
                               const KRBundleUnpackLimits& limits) {
    if (!isValidBundleId(id))
        return false;
    const fs::path archivePath = getBundlePath(id);
    if (!PathResolver::exists(archivePath)) {
        std::cout << "[Bundle] Bundle not found: " << krQuoted(archivePath) << '\n';
        return false;
    }
    const fs::path target = getBundleContentPath(id);
    std::cout << "[Bundle] Extracting bundle " << id << " to sandbox: " << krQuoted(target) << '\n';
    int openError = 0;
    ZipArchive archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive.get()) {
        removeQuietly(archivePath);
        std::cout << "[Bundle] Failed to open ZIP: " << krQuoted(archivePath) << "; removed it from the cache\n";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    BundleUnpacker unpacker(archive.get(), target, expected, limits);
    const bool result = unpacker.unpackAll(zip_uint64_t(std::max<zip_int64_t>(count, 0)));
    std::cout << "[Bundle] Extraction " << (result ? "complete" : "completed with errors") << " (" << count
              << " entries)\n";
    return result;
}

void KRResourceBundle::cleanupBundleContent(const std::string& id) {
    const fs::path folder = getBundleContentPath(id);
    if (folder.empty() || !PathResolver::exists(folder))
        return;
    std::error_code error;
    const std::uintmax_t removed = fs::remove_all(folder, error);
    if (!error)
        std::cout << "[Bundle] Cleaned up bundle content: " << id << " (" << removed << " entries)\n";
}

namespace {

// Empties the sandbox of unpacked bundles.
void clearSandbox() {
    const fs::path sandbox = KRResourceBundle::getBundleContentDirectory();
    if (!PathResolver::exists(sandbox))
        return;
    int cleared = 0;
    std::error_code error;
    for (fs::directory_iterator entry(sandbox, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code removeError;
        fs::remove_all(entry->path(), removeError);
        cleared += removeError ? 0 : 1;
    }
    if (error)
        std::cout << "[Bundle] Error clearing bundle sandbox: " << error.message() << '\n';
    if (cleared > 0)
        std::cout << "[Bundle] Cleared " << cleared << " unpacked bundle(s) from the sandbox\n";
}

// Deletes one cache file; false (after the error line) when the deletion fails.
bool removeCached(const fs::path& file, const char* what, int& count) {
    std::error_code error;
    if (!fs::remove(file, error) || error) {
        std::cout << "[Bundle] Error pruning cache: " << (error ? error.message() : "could not remove " + krQuoted(file))
                  << '\n';
        return false;
    }
    std::cout << "[Bundle] " << what << krQuoted(file.filename()) << '\n';
    ++count;
    return true;
}

// Removes temporary files, bundles of older cache formats, bundles older than the limit and all
// but the four newest of the rest.
void pruneArchives(int maxAgeDays) {
    const fs::path cache = KRResourceBundle::getCacheDirectory();
    if (!PathResolver::exists(cache))
        return;
    const fs::path marker = cache / "cache_format";
    const int format = readCacheFormat(marker);
    const auto now = fs::file_time_type::clock::now();
    std::vector<std::pair<fs::file_time_type, fs::path>> candidates;
    int count = 0;
    bool listed = true;
    std::error_code error;
    for (fs::directory_iterator entry(cache, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        if (!entry->is_regular_file(typeError))
            continue;
        const fs::path file = entry->path();
        const std::string name = file.filename().string();
        bool ok = true;
        if (file.extension() == ".tmp") {
            ok = removeCached(file, "Cleaned up incomplete bundle: ", count);
        } else if (file.extension() == ".zip" && name.starts_with("bundle_")) {
            if (format != KRResourceBundle::kCacheFormat) {
                ok = removeCached(file, "Removed bundle from an older build: ", count);
            } else {
                std::error_code timeError;
                const auto modified = fs::last_write_time(file, timeError);
                if (timeError)
                    continue;
                const auto ageHours = std::chrono::duration_cast<std::chrono::hours>(now - modified).count();
                if (ageHours > std::int64_t(maxAgeDays) * 24)
                    ok = removeCached(file, "Pruned old bundle: ", count);
                else
                    candidates.emplace_back(modified, file);
            }
        }
        if (!ok) {
            listed = false;
            break;
        }
    }
    if (error) {
        std::cout << "[Bundle] Error pruning cache: " << error.message() << '\n';
        listed = false;
    }
    if (listed) {
        if (format != KRResourceBundle::kCacheFormat) {
            std::ofstream out(marker, std::ios::trunc);
            if (out)
                out << KRResourceBundle::kCacheFormat << '\n';
            else
                std::cout << "[Bundle] Could not write " << krQuoted(marker) << '\n';
        }
        std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 4; i < candidates.size(); ++i) {
            if (!removeCached(candidates[i].second, "Pruned surplus bundle: ", count))
                break;
        }
    }
    if (count > 0)
        std::cout << "[Bundle] Pruned " << count << " old bundle(s)\n";
}

} // namespace

void KRResourceBundle::pruneCache(int maxAgeDays) {
    clearSandbox();
    pruneArchives(maxAgeDays);
}
