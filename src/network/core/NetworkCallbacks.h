// The hooks by which received messages reach the game, and the manifest records a host sends a
// guest about the files its hunt needs.
#pragma once
#include <cstdint>
#include <string>

namespace Network {

struct NetworkCallbacks {
    // One file of the host's hunt: its portable path, its size and the CRC-32 of its content
    // (0 when the host sent no checksum).
    struct ManifestEntry {
        std::string path;
        std::uint64_t size = 0;
        std::uint32_t crc = 0;
    };
    // A mod the hunt uses that the guest installs from the mod store rather than from the host.
    struct ManifestStoreMod {
        std::string id;
        std::string version;
    };
};

} // namespace Network
