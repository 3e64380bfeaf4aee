// Keeps predators from all falling on one hunter at once. Each step it groups the living players
// into clusters by distance, gives each cluster a budget of attackers that grows with its players,
// raises a per-cluster intensity meter with strikes, knock-downs, deaths, kills and close pressure,
// and runs a build, peak and relax cycle on that meter that cuts the budget while a cluster
// recovers. Every creature that asks to attack gets a grant (or a refusal) and a hold distance; a
// hurt or knocked-down player gets a short mercy. The creature AI reads the outcome through the
// snapshot. Main thread only, stepped while no creature AI runs.
#pragma once
#include "ai/KREngagementRequest.h"
#include "ai/KREngagementSnapshot.h"
#include "config/EngagementConfig.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <unordered_map>
#include <vector>

class KREngagementDirector {
public:
    using Config = KRGameConfigurationRecords::EngagementConfig;
    enum class Phase : std::int32_t { Build = 0, Peak = 1, Relax = 2 };

    struct Cluster {
        std::int32_t id = 0;
        std::vector<std::uint8_t> members;   // ascending
        Phase phase = Phase::Build;
        double phaseStart = -1.0;            // seconds; -1 until set
        float meter = 0.0f;                  // 0..1
        double lastEvent = -1e9;             // seconds
        float budget = 0.0f;
        float spent = 0.0f;
        std::int32_t holding = 0;
        std::int32_t waiting = 0;
        std::vector<float> holdDistances;    // tiles, of the creatures granted this step
    };
    struct ClusterView {
        std::int32_t id = 0;
        std::vector<std::uint8_t> members;
        Phase phase = Phase::Build;
        float meter = 0.0f;
        float budget = 0.0f;
        float spent = 0.0f;
        std::int32_t holding = 0;
        std::int32_t waiting = 0;
    };

    // The tile size is the map's tile length (16 without a map).
    KREngagementDirector(const Config& config, float tileSize);

    // A creature struck a player (through the contact resolver).
    void noteStrike(std::uint8_t player, std::uint64_t creature, float damage, bool downed, double now);
    // A creature died: when it held a grant its target's cluster gains the kill share.
    void noteAttackerDown(std::uint64_t creature);
    bool underMercy(std::uint8_t player, double now) const;
    // The creature's hold distance in world units: the same every step, within the hold band.
    float holdRadiusFor(std::uint64_t creature) const;
    // The per-frame entry: time in seconds, dt the clamped frame time.
    void step(double now, double dt, const std::vector<KREngagementPlayer>& players,
              const std::vector<KREngagementRequest>& requests);

    std::vector<ClusterView> clusters() const;
    static const char* phaseName(std::int32_t phase);
    // One line per busy cluster every logSeconds (never with 0).
    void log(double now, std::ostream& out);
    const KREngagementSnapshot& snapshot() const { return grants; }

private:
    struct StrikeNote {
        std::uint8_t player = 0;
        float damage = 0.0f;
        bool downed = false;
    };

    void applyNotes(double now);
    void notePlayers(double now, const std::vector<KREngagementPlayer>& players);
    void recluster(const std::vector<KREngagementPlayer>& players);
    void stepMeters(double now, double dt, const std::vector<KREngagementRequest>& requests);
    void grant(double now, const std::vector<KREngagementRequest>& requests);
    void grantCluster(Cluster& cluster, double now, const std::vector<const KREngagementRequest*>& asking,
                      KREngagementSnapshot::Grants& next, std::unordered_map<std::uint64_t, double>& started);
    std::vector<const KREngagementRequest*> orderedRequests(const Cluster& cluster, double now,
                                                            const std::vector<KREngagementRequest>& requests) const;
    std::uint8_t mercyTarget(const Cluster& cluster, std::uint8_t target, double now) const;
    Cluster* clusterById(std::int32_t id);
    Cluster* clusterOfPlayer(std::uint8_t player);
    void gain(std::uint8_t player, float amount, double now);
    float tiles(float tileCount) const { return tileCount * tileSize; }

    Config config;
    float tileSize = 16.0f;
    KREngagementSnapshot grants;
    std::vector<Cluster> clusterList;
    std::map<std::uint8_t, std::int32_t> playerCluster;   // after the last step
    std::map<std::uint8_t, bool> wasAlive;
    std::map<std::uint8_t, double> mercyStart;
    std::map<std::uint8_t, double> lastKnockDown;
    std::vector<StrikeNote> strikes;
    std::vector<std::uint8_t> attackersDown;
    std::unordered_map<std::uint64_t, double> grantStart;
    std::unordered_map<std::uint64_t, double> lastClose;
    std::int32_t nextClusterId = 1;
    double lastLog = -1e9;
};
