// The "multiplayer" section: hosting or joining (address, ports, relay), session limits and content
// sharing, the host session rules and saved presets, voice chat, trusted services, names, the
// remote console and moderation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/HunterAvatarConfig.h"
#include "config/KRGameConfigurationRecords.h"
#include "config/KRHostSessionPresets.h"
#include "config/KRHostSessionRules.h"

struct KRGameConfigurationRecords::MultiplayerConfig : MultiplayerAvatarConfig { // avatar members: HunterAvatarConfig.h
    static constexpr const char* kDefaultRelay = "relay.tarvok.net"; // relay used when none is configured
    static constexpr std::uint16_t kDefaultPort = 28960;
    static constexpr std::uint16_t kDefaultRelayPort = 28970;
    static constexpr std::uint16_t kDefaultVoicePort = 28975;

    struct RemoteConsoleConfig {
        bool enabled = false;
        std::vector<std::string> authorizedKeys;   // public keys allowed to use the console

        bool operator==(const RemoteConsoleConfig&) const = default;
    };

    struct ModerationConfig {
        std::string banFile;                       // ban list file
        bool requireIdentity = false;
        std::int32_t identityGraceSeconds = 90;    // 30 to 600
        std::int32_t addressBanDays = 14;          // 0 to 3650
        std::string chatGuard;                     // chat and name guard service

        bool operator==(const ModerationConfig&) const = default;
    };

    bool enabled = false;                          // multiplayer on
    bool host = false;                             // this machine hosts, else it joins
    bool debug = false;                            // network debug output
    std::string address = "localhost";             // host to join
    std::uint16_t port = kDefaultPort;
    std::string relay = kDefaultRelay;
    std::uint16_t relayPort = kDefaultRelayPort;
    bool useRelay = true;
    std::int32_t maxPlayers = 8;                   // 2 to 64; read only
    std::int32_t relaySendRateKB = 0;              // 0 for no cap, else 64 to 102400; read only
    std::string bundleUrl;                         // where guests download content bundles; read only
    bool serveFiles = true;                        // the host serves content files; read only
    std::uint32_t minClientVersion = 0;            // lowest admitted build number, 0 for none; read only
    bool admitDevBuilds = true;                    // read only
    std::int32_t mapRotationMinutes = 0;           // 0 for no rotation
    KRHostSessionRules hostSession;
    std::vector<KRHostSessionPreset> savedPresets; // presets the player saved ("user.N")
    bool voiceChat = true;                         // proximity voice chat
    std::string voiceService;                      // voice service address
    std::uint16_t voicePort = kDefaultVoicePort;   // 1 to 65535
    float voiceRange = 40.0f;                      // metres, 5 to 400
    std::vector<std::string> trustedVoiceServices;
    std::vector<std::string> trustedBundleHosts;
    std::string joinCode;                          // read only
    RemoteConsoleConfig remoteConsole;
    ModerationConfig moderation;
    std::string playerName = "Player";
    std::vector<std::string> poacherNames = {"Zane", "Kael", "Orion", "Nyx",  "Vex",  "Jax",  "Ryn",  "Sol",
                                             "Axel", "Cyra", "Nova",  "Dax",  "Elix", "Kova", "Rook", "Tarn",
                                             "Vela", "Zed",  "Ione",  "Kyro", "Lux",  "Mira", "Onyx", "Riva"};

    // A network client: in a session, and not its host.
    bool isClient() const { return enabled && !host; }
    bool operator==(const MultiplayerConfig&) const = default;
};
