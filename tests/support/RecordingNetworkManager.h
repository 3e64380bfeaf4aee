// A session double: its state is set by the test, and what is sent is recorded in order.
#pragma once
#include "network/NetworkManager.h"

#include <vector>

namespace krtest {

class RecordingNetworkManager : public Network::NetworkManager {
public:
    struct Death {
        std::uint8_t victim = 0, killer = 0;
        glm::vec3 victimPosition{0.0f}, killerPosition{0.0f};
        std::uint64_t creatureId = 0;
        std::string creatureName, cause;
    };
    struct PlayerCall {
        glm::vec3 position{0.0f};
        float radius = 0.0f;
        std::int16_t huntableId = -1;
        std::string species, portableId;
    };
    struct CallResponse {
        std::uint64_t creatureId = 0;
        glm::vec3 position{0.0f};
        float radius = 0.0f;
        std::string portableId;
    };

    SessionState state = Hosting;
    bool host = true;
    std::uint8_t localId = 0;
    std::map<std::uint8_t, Network::RemotePlayer> players;
    std::vector<std::uint8_t> creaturePlayers;
    Network::NetworkCallbacks hooks;

    std::vector<Death> deaths;
    std::vector<Network::NetworkCallbacks::DeathBodySpawn> bodies;
    std::vector<Network::KillHoldWire> holds;
    std::vector<PlayerCall> playerCalls;
    std::vector<CallResponse> callResponses;

    SessionState sessionState() const override { return state; }
    bool isHost() const override { return host; }
    std::uint8_t localPlayerId() const override { return localId; }
    const std::map<std::uint8_t, Network::RemotePlayer>& remotePlayers() const override { return players; }
    bool hasCreatureAvatar(std::uint8_t player) const override;
    const Network::NetworkCallbacks& callbacks() const override { return hooks; }
    void sendPlayerDeath(std::uint8_t victim, std::uint8_t killer, const glm::vec3& victimPosition,
                         const glm::vec3& killerPosition, std::uint64_t creatureId, const std::string& creatureName,
                         const std::string& cause) override;
    void sendPlayerDeathBodySpawn(const Network::NetworkCallbacks::DeathBodySpawn& body) override
    {
        bodies.push_back(body);
    }
    void sendKillHold(const Network::KillHoldWire& hold) override { holds.push_back(hold); }
    void sendPlayerCall(const glm::vec3& position, float radius, std::int16_t huntableId, const std::string& species,
                        const std::string& portableId) override
    {
        playerCalls.push_back({position, radius, huntableId, species, portableId});
    }
    void sendAICallResponse(std::uint64_t creatureId, const glm::vec3& position, float radius,
                            const std::string& portableId) override
    {
        callResponses.push_back({creatureId, position, radius, portableId});
    }
};

} // namespace krtest
