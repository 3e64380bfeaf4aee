// A guest of a hosted session, as a second process for the bundle tests: it receives a content
// bundle's bytes over loopback, unpacks it against the host's manifest, and prints for every
// resource id it is given where that id resolves and the CRC-32 and size of the file there.
//
//   bundle_guest [--max-file-bytes <n>] <port> <bundle id> <manifest.json> <resource id>...
//
// The manifest file is a JSON array of {"path", "size", "crc"}. With --max-file-bytes, the
// system refuses to let the guest grow any file past n bytes while it unpacks (the write fails),
// so a test sees any unpacking that writes more than that. Exit status 0 when the bundle was
// unpacked whole, 1 otherwise.
#include "network/core/KRJoinFileCheck.h"
#include "mods/KRResourceBundle.h"
#include "resources/KRResourceId.h"
#include "mods/KRResourceManifest.h"
#include "resources/PathResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace {

bool readExactly(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got <= 0)
            return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

// The bytes the host sends: an 8-byte little-endian length, then the archive.
bool receiveArchive(int port, std::string& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    unsigned char header[8] = {};
    ok = ok && readExactly(fd, reinterpret_cast<char*>(header), sizeof header);
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i)
        size = (size << 8) | header[i];
    if (ok && size < (std::uint64_t(1) << 32)) {
        bytes.resize(size);
        ok = readExactly(fd, bytes.data(), bytes.size());
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

KRResourceManifest readManifest(const std::string& file) {
    KRResourceManifest manifest;
    std::ifstream in(file);
    for (const auto& entry : nlohmann::json::parse(in)) {
        ManifestEntry e;
        e.path = entry.at("path").get<std::string>();
        e.size = entry.at("size").get<std::uint64_t>();
        e.crc = entry.at("crc").get<std::uint32_t>();
        manifest.entries.push_back(e);
    }
    return manifest;
}

// From here on, writing a file past `bytes` fails instead of growing it.
bool limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<rlim_t> maxFileBytes;
    if (argc > 2 && std::string(argv[1]) == "--max-file-bytes") {
        maxFileBytes = std::stoull(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc < 4) {
        std::cerr << "usage: bundle_guest [--max-file-bytes <n>] <port> <bundle id> <manifest.json> <resource id>...\n";
        return 2;
    }
    const std::string id = argv[2];
    std::string bytes;
    if (!receiveArchive(std::stoi(argv[1]), bytes)) {
        std::cout << "guest: receiving failed\n";
        return 1;
    }
    const std::filesystem::path archive = KRResourceBundle::getBundlePath(id);
    std::filesystem::create_directories(archive.parent_path());
    std::ofstream(archive, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    const KRResourceManifest manifest = readManifest(argv[3]);
    if (maxFileBytes && !limitFileSize(*maxFileBytes)) {
        std::cout << "guest: cannot limit the file size\n";
        return 1;
    }
    const bool unpacked = KRResourceBundle::extract(id, &manifest);
    const PathResolver resolver("runtime/vkr/");
    for (int i = 4; i < argc; ++i) {
        const std::string local = KRResourceId::localFor(argv[i], resolver);
        std::error_code error;
        const auto size = std::filesystem::file_size(local, error);
        std::printf("resolved\t%s\t%s\t%08x\t%llu\n", argv[i], local.c_str(), KRJoinFileCheck::contentCrc(local),
                    error ? 0ULL : static_cast<unsigned long long>(size));
    }
    return unpacked ? 0 : 1;
}
