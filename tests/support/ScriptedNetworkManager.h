// A network manager that plays a script: from a given update on, the host announces a start, sends
// its manifest or goes away; every call is recorded in order. Header only: the base is.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "network/NetworkManager.h"

namespace krtest {

class ScriptedNetworkManager final : public Network::NetworkManager {
public:
    std::vector<std::string> calls;              // the calls that change something, in order
    int updates = 0;
    SessionState state = Lobby;
    bool host = false;
    std::string address;
    std::string joinCode;
    std::string lossMessage = "The host ended the session.";
    std::vector<std::string> party;

    std::optional<PendingSessionStart> start;    // taken by the first takePendingSessionStart from startAtUpdate on
    int startAtUpdate = 1;
    std::optional<LobbyManifest> manifest;       // answered to a manifest request after manifestDelay updates
    int manifestDelay = 1;
    int hostGoneAtUpdate = -1;                   // -1: the host stays

    void update(double now) override
    {
        ++updates;
        lastUpdate = now;
    }
    void disconnect() override { calls.push_back("disconnect"); }
    void shutdown() override { calls.push_back("shutdown"); }
    SessionState sessionState() const override { return state; }
    bool isHost() const override { return host; }
    bool hostGone() const override { return hostGoneAtUpdate >= 0 && updates >= hostGoneAtUpdate; }
    std::string hostLossMessage() const override { return lossMessage; }
    std::string hostAddress() const override { return address; }
    std::string getJoinCode() const override { return joinCode; }
    std::vector<std::string> partyNames() const override { return party; }
    bool takePendingSessionStart(PendingSessionStart& taken) override
    {
        if (!start || updates < startAtUpdate)
            return false;
        taken = std::move(*start);
        start.reset();
        calls.push_back("takePendingSessionStart");
        return true;
    }
    void sendManifestRequest() override
    {
        calls.push_back("sendManifestRequest");
        requestedAtUpdate = updates;
    }
    bool takeLobbyManifest(LobbyManifest& taken) override
    {
        if (!manifest || requestedAtUpdate < 0 || updates < requestedAtUpdate + manifestDelay)
            return false;
        taken = std::move(*manifest);
        manifest.reset();
        calls.push_back("takeLobbyManifest");
        return true;
    }

    double lastUpdate = 0.0;
    int requestedAtUpdate = -1;
};

} // namespace krtest
