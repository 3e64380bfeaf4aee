// The server to join: where it is (directly or through the relay), the host's hunt as its ids name
// it, and who joins. Made by the menu's join screen, the lobby hold and the rejoin callback.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct JoinServerConfig {
    std::string hostAddress;
    std::uint16_t port = 0;
    std::string relayHost;          // empty for a direct join
    std::uint16_t relayPort = 0;
    std::string joinCode;           // the relay session's six-character code

    // The host's hunt: portable resource ids of its map and resource file, the map type, and the
    // content bundle, time of day and weather it announced.
    std::string mapResourceId;
    std::string rscResourceId;
    std::int32_t mapType = 0;
    std::string sky;                // the map's sky and texture strings
    std::string textures;
    std::string bundleId;
    std::uint8_t hostTimeOfDay = 1;
    std::uint8_t weather = 0;       // 0 clear, 1 rain, 2 snow
    float weatherIntensity = 0.0f;
    std::vector<std::string> groups;
    std::vector<std::string> huntables;
    std::string sessionRules;

    std::string playerName;
    std::string profileName;
    std::string outfit;
    std::string avatarModel;        // the model the player wears; empty for the configured default

    bool joinSession = false;       // the session that starts is this join
};
