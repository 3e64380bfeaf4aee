// What the engagement director decided this frame, as the creature AI reads it: for each creature
// that asked to attack, whether it may and at what distance it must hold while it waits, and the
// cluster each living player stands in. The director rebuilds it on the main thread while no
// creature runs; creatures only read it.
#pragma once
#include <cstdint>
#include <optional>
#include <unordered_map>

class KREngagementSnapshot {
public:
    struct Grant {
        bool granted = false;
        std::uint8_t player = 0;    // the player it may attack
        float holdRadius = 0.0f;    // world units
    };
    using Grants = std::unordered_map<std::uint64_t, Grant>;
    using PlayerClusters = std::unordered_map<std::uint8_t, int>;

    bool enabled() const { return isEnabled; }
    std::optional<Grant> grantOf(std::uint64_t creature) const;
    // Whether a creature may commit to an attack on the player: always while the director is off,
    // for a player in no cluster and for a creature that asked nothing; never on a refused grant;
    // else only when its grant's player shares the asked player's cluster.
    bool mayCommit(std::uint64_t creature, std::uint8_t player) const;
    std::optional<int> clusterOf(std::uint8_t player) const;

    void setEnabled(bool on) { isEnabled = on; }
    void replaceGrants(Grants next) { grants = std::move(next); }
    void replacePlayerClusters(PlayerClusters next) { playerClusters = std::move(next); }
    // Takes back the grant of a creature that died; whether it held one.
    bool removeGrant(std::uint64_t creature) { return grants.erase(creature) > 0; }
    void clear();
    const Grants& allGrants() const { return grants; }

private:
    bool isEnabled = false;
    Grants grants;
    PlayerClusters playerClusters;
};
