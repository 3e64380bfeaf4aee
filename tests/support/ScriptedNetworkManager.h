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
    std::vector<std::string>* sharedLog = nullptr;   // also gets the calls, and "destroyed", when set
    bool initializes = true;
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
    bool lobbyCapable = false;                   // a relayed host with a join code

    ~ScriptedNetworkManager() override
    {
        if (sharedLog)
            sharedLog->push_back("destroyed");
    }
    bool initialize() override
    {
        record("initialize");
        return initializes;
    }
    void setLocalPlayerInfo(const std::string& name, const std::string&) override
    {
        record("setLocalPlayerInfo(" + name + ")");
    }
    void joinGame(const std::string& host, std::uint16_t port) override
    {
        record("joinGame(" + host + ":" + std::to_string(port) + ")");
    }
    bool joinGameViaRelay(const std::string& code, const std::string& relay, std::uint16_t port) override
    {
        record("joinGameViaRelay(" + code + "@" + relay + ":" + std::to_string(port) + ")");
        return true;
    }
    void update(double now) override
    {
        ++updates;
        lastUpdate = now;
    }
    bool canEnterLobby() const override { return lobbyCapable; }
    void enterLobby() override { record("enterLobby"); }
    void disconnect() override { record("disconnect"); }
    void shutdown() override { record("shutdown"); }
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
        record("takePendingSessionStart");
        return true;
    }
    void sendResourceRequest(const std::vector<std::string>& paths) override
    {
        std::string joined;
        for (const std::string& path : paths)
            joined += (joined.empty() ? "" : ",") + path;
        record("sendResourceRequest(" + joined + ")");
    }
    void sendManifestRequest() override
    {
        record("sendManifestRequest");
        requestedAtUpdate = updates;
    }
    bool takeLobbyManifest(LobbyManifest& taken) override
    {
        if (!manifest || requestedAtUpdate < 0 || updates < requestedAtUpdate + manifestDelay)
            return false;
        taken = std::move(*manifest);
        manifest.reset();
        record("takeLobbyManifest");
        return true;
    }

    double lastUpdate = 0.0;
    int requestedAtUpdate = -1;

private:
    void record(const std::string& call)
    {
        calls.push_back(call);
        if (sharedLog)
            sharedLog->push_back(call);
    }
};

} // namespace krtest
