// The session's link to the other hunters: the transport, the lobby and the session protocol.
// Every operation is virtual, and the base answers as a session of one that is neither host nor
// guest: queries report nothing pending and sends go nowhere. The transport derives from it, and
// tests derive recording doubles from it.
#pragma once
#include "network/KillHoldWire.h"
#include "network/RemotePlayer.h"
#include "network/core/NetworkCallbacks.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

namespace Network {

class NetworkManager {
public:
    virtual ~NetworkManager() = default;

    // Joining, the lobby between hunts and the manifest of the next hunt.
    enum SessionState : std::int32_t { Disconnected = 0, Connecting = 1, Connected = 2, Hosting = 3, Lobby = 4 };
    struct Weather {
        std::uint8_t kind = 0;      // 0 clear, 1 rain, 2 snow
        float intensity = 0.0f;
    };
    // The next hunt a host announced to its lobby.
    struct PendingSessionStart {
        std::string mapPath;        // portable resource ids of the map and its resource file
        std::string rscPath;
        std::uint8_t gameKind = 0;  // the legacy map type
        std::string bundleId;       // the content bundle the hunt needs; empty for none
        std::uint8_t timeOfDay = 1;
        Weather weather;
        std::vector<std::string> groups;
        std::vector<std::string> huntables;
        std::string rules;          // the session rules as the host sent them
    };
    // What the host says the next hunt needs.
    struct LobbyManifest {
        std::vector<NetworkCallbacks::ManifestEntry> entries;
        std::vector<NetworkCallbacks::ManifestStoreMod> storeMods;
    };
    virtual bool initialize() { return true; }
    virtual void update(double /*now*/) {}
    virtual void disconnect() {}
    virtual void shutdown() {}
    virtual SessionState sessionState() const { return Disconnected; }
    virtual bool isHost() const { return false; }
    virtual bool hostGone() const { return false; }
    virtual std::string hostLossMessage() const { return {}; }
    virtual std::string hostAddress() const { return {}; }
    virtual std::string getJoinCode() const { return {}; }
    virtual std::vector<std::string> partyNames() const { return {}; }
    virtual void setLocalPlayerInfo(const std::string& /*name*/, const std::string& /*model*/) {}
    virtual void joinGame(const std::string& /*host*/, std::uint16_t /*port*/) {}
    virtual bool joinGameViaRelay(const std::string& /*code*/, const std::string& /*relayHost*/,
                                  std::uint16_t /*relayPort*/)
    {
        return false;
    }
    virtual bool takePendingSessionStart(PendingSessionStart& /*start*/) { return false; }
    virtual void sendManifestRequest() {}
    virtual bool takeLobbyManifest(LobbyManifest& /*manifest*/) { return false; }
    // A host whose session runs through the relay with a join code can hold its party in the lobby.
    virtual bool canEnterLobby() const { return false; }
    virtual void enterLobby() {}

    // Creature kills and bodies: who is who, the deaths and death bodies, the kill holds.
    bool isConnected() const { return sessionState() == Connected || sessionState() == Hosting; }
    virtual std::uint8_t localPlayerId() const { return 0; }
    virtual const std::map<std::uint8_t, RemotePlayer>& remotePlayers() const
    {
        static const std::map<std::uint8_t, RemotePlayer> none;
        return none;
    }
    // Whether the player's avatar is a creature rather than a hunter.
    virtual bool hasCreatureAvatar(std::uint8_t /*player*/) const { return false; }
    virtual const NetworkCallbacks& callbacks() const
    {
        static const NetworkCallbacks none;
        return none;
    }
    virtual void sendPlayerDeath(std::uint8_t /*victim*/, std::uint8_t /*killer*/, const glm::vec3& /*victimPosition*/,
                                 const glm::vec3& /*killerPosition*/, std::uint64_t /*creatureId*/,
                                 const std::string& /*creatureName*/, const std::string& /*cause*/)
    {
    }
    virtual void sendPlayerDeathBodySpawn(const NetworkCallbacks::DeathBodySpawn& /*body*/) {}
    virtual void sendKillHold(const KillHoldWire& /*hold*/) {}

    // A join's download: asks the host for these files by their portable relative paths.
    virtual void sendResourceRequest(const std::vector<std::string>& /*paths*/) {}

    // Animal calls: a player's call for the other machines (radius in tiles, the huntable id -1
    // when the call is for no huntable), and the host's creatures answering one.
    virtual void sendPlayerCall(const glm::vec3& /*position*/, float /*radius*/, std::int16_t /*huntableId*/,
                                const std::string& /*species*/, const std::string& /*portableSoundId*/)
    {
    }
    virtual void sendAICallResponse(std::uint64_t /*creatureId*/, const glm::vec3& /*position*/, float /*radius*/,
                                    const std::string& /*portableSoundId*/)
    {
    }
};

} // namespace Network
