// The session's link to the other hunters: the transport, the lobby and the session protocol.
// Every operation is virtual, and the base answers as a session of one that is neither host nor
// guest: queries report nothing pending and sends go nowhere. The transport derives from it, and
// tests derive recording doubles from it.
#pragma once
#include "network/KillHoldWire.h"
#include "network/NetworkCallbacks.h"
#include "network/RemotePlayer.h"

#include <cstdint>
#include <map>
#include <string>

#include <glm/vec3.hpp>

namespace Network {

class NetworkManager {
public:
    virtual ~NetworkManager() = default;

    // Creature kills and bodies: who is who, the deaths and death bodies, the kill holds.
    static constexpr int kConnected = 2;
    static constexpr int kConnectedInGame = 3;
    virtual int connectionState() const { return 0; }
    virtual bool isConnected() const { return connectionState() == kConnected || connectionState() == kConnectedInGame; }
    virtual bool isHost() const { return false; }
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
};

} // namespace Network
