// The hooks by which received messages reach the game, and the records they carry: the manifest a
// host sends a guest about the files its hunt needs, and the death bodies of hunters.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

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
    // One stage of a dead hunter's body animation.
    struct DeathAnimStage {
        std::string clip;
        std::uint16_t durationMs = 0;
        bool loop = false;
        bool lead = false;
        bool operator==(const DeathAnimStage&) const = default;
    };
    // A death body to show: where, facing which way, with which clips.
    struct DeathBodySpawn {
        std::uint8_t victim = 0;
        std::string model;                // portable resource id
        glm::vec3 position{0.0f};
        glm::vec3 facing{0.0f, 0.0f, 1.0f};
        glm::vec3 deathOffset{0.0f};
        glm::vec3 finalOffset{0.0f};
        std::vector<DeathAnimStage> stages;
        float scale = 1.0f;
        float pitch = 0.0f;
        float roll = 0.0f;
        std::uint8_t killerKind = 255;    // 255: a creature
        std::uint8_t bodyFlags = 0;
    };

    std::function<void(const DeathBodySpawn&)> onPlayerDeathBodySpawn;
};

} // namespace Network
