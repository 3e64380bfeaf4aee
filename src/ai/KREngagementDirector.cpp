#include "ai/KREngagementDirector.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>

namespace {

constexpr float kBudgetSlack = 0.0001f;

float groundDistance(const glm::vec3& a, const glm::vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

std::uint64_t splitMix64(std::uint64_t x)
{
    std::uint64_t z = x + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

bool isMember(const KREngagementDirector::Cluster& cluster, std::uint8_t player)
{
    return std::binary_search(cluster.members.begin(), cluster.members.end(), player);
}

// Union-find over the living players' indices.
struct Groups {
    std::vector<std::size_t> parent;
    explicit Groups(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0); }
    std::size_t root(std::size_t at)
    {
        while (parent[at] != at) at = parent[at] = parent[parent[at]];
        return at;
    }
    void join(std::size_t a, std::size_t b) { parent[root(a)] = root(b); }
};

} // namespace

KREngagementDirector::KREngagementDirector(const Config& config, float tileSize) : config(config), tileSize(tileSize) {}

void KREngagementDirector::noteStrike(std::uint8_t player, std::uint64_t /*creature*/, float damage, bool downed,
                                      double now)
{
    if (!config.enabled) return;
    strikes.push_back({player, damage, downed});
    if (downed) lastKnockDown[player] = now;
}

void KREngagementDirector::noteAttackerDown(std::uint64_t creature)
{
    if (!config.enabled) return;
    const auto held = grants.grantOf(creature);
    if (!held || !held->granted) return;
    attackersDown.push_back(held->player);
    grants.removeGrant(creature);
}

bool KREngagementDirector::underMercy(std::uint8_t player, double now) const
{
    const auto low = mercyStart.find(player);
    if (low != mercyStart.end() && now - low->second < config.mercySeconds) return true;
    const auto down = lastKnockDown.find(player);
    return down != lastKnockDown.end() && now - down->second < config.mercySeconds;
}

float KREngagementDirector::holdRadiusFor(std::uint64_t creature) const
{
    const float lo = std::min(config.holdMinTiles, config.holdMaxTiles);
    const float hi = std::max(config.holdMinTiles, config.holdMaxTiles);
    const float share = static_cast<float>(splitMix64(creature) % 10000) / 9999.0f;
    return tileSize * (lo + (hi - lo) * share);
}

void KREngagementDirector::step(double now, double dt, const std::vector<KREngagementPlayer>& players,
                                const std::vector<KREngagementRequest>& requests)
{
    grants.setEnabled(config.enabled);
    if (!config.enabled) {
        grants.clear();
        return;
    }
    applyNotes(now);
    notePlayers(now, players);
    recluster(players);
    for (Cluster& cluster : clusterList) {
        if (cluster.phaseStart < 0.0) cluster.phaseStart = now;
    }
    stepMeters(now, dt, requests);
    grant(now, requests);
    log(now, std::cout);
}

void KREngagementDirector::applyNotes(double now)
{
    for (const StrikeNote& note : strikes)
        gain(note.player, config.damageGain * note.damage / 100.0f + (note.downed ? config.knockdownGain : 0.0f), now);
    strikes.clear();
    for (const std::uint8_t player : attackersDown) gain(player, config.killGain, now);
    attackersDown.clear();
}

void KREngagementDirector::notePlayers(double now, const std::vector<KREngagementPlayer>& players)
{
    for (const KREngagementPlayer& player : players) {
        const auto known = wasAlive.find(player.id);
        if (known != wasAlive.end() && known->second && !player.alive) gain(player.id, config.deathGain, now);
        wasAlive[player.id] = player.alive;
        if (player.alive && player.health >= 0.0f && player.health <= config.mercyHealth)
            mercyStart.try_emplace(player.id, now);
        else
            mercyStart.erase(player.id);
    }
}

void KREngagementDirector::gain(std::uint8_t player, float amount, double now)
{
    if (Cluster* cluster = clusterOfPlayer(player)) {
        cluster->meter += amount;
        cluster->lastEvent = now;
    }
}

void KREngagementDirector::recluster(const std::vector<KREngagementPlayer>& players)
{
    std::vector<const KREngagementPlayer*> living;
    for (const KREngagementPlayer& player : players) {
        if (player.alive) living.push_back(&player);
    }
    std::stable_sort(living.begin(), living.end(), [](const auto* a, const auto* b) { return a->id < b->id; });

    Groups joined(living.size());
    const float stayTogether = std::max(config.mergeTiles, config.splitTiles);
    for (std::size_t a = 0; a < living.size(); ++a) {
        for (std::size_t b = a + 1; b < living.size(); ++b) {
            const auto was = playerCluster.find(living[a]->id);
            const auto other = playerCluster.find(living[b]->id);
            const bool together = was != playerCluster.end() && other != playerCluster.end() && was->second == other->second;
            const float limit = tiles(together ? stayTogether : config.mergeTiles);
            if (groundDistance(living[a]->position, living[b]->position) <= limit) joined.join(a, b);
        }
    }
    std::vector<std::vector<std::uint8_t>> groups;
    std::map<std::size_t, std::size_t> groupOfRoot;
    for (std::size_t at = 0; at < living.size(); ++at) {
        const auto [slot, fresh] = groupOfRoot.try_emplace(joined.root(at), groups.size());
        if (fresh) groups.emplace_back();
        groups[slot->second].push_back(living[at]->id);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });

    std::vector<Cluster> next;
    std::set<std::int32_t> taken;
    std::map<std::uint8_t, std::int32_t> nextPlayerCluster;
    for (const auto& group : groups) {
        std::map<std::int32_t, std::int32_t> heldBy;   // previous cluster id -> members from it
        for (const std::uint8_t member : group) {
            const auto was = playerCluster.find(member);
            if (was != playerCluster.end()) ++heldBy[was->second];
        }
        std::int32_t id = -1, most = 0;
        const Cluster* source = nullptr;
        for (const auto& [previous, count] : heldBy) {
            if (!taken.count(previous) && count > most) {
                id = previous;
                most = count;
            }
            const Cluster* candidate = clusterById(previous);
            if (candidate && (!source || candidate->meter > source->meter)) source = candidate;
        }
        if (id < 0) id = nextClusterId++;
        taken.insert(id);
        Cluster cluster = source ? *source : Cluster{};
        cluster.id = id;
        cluster.members = group;
        for (const std::uint8_t member : group) nextPlayerCluster[member] = id;
        next.push_back(std::move(cluster));
    }
    clusterList = std::move(next);
    playerCluster = std::move(nextPlayerCluster);
}

void KREngagementDirector::stepMeters(double now, double dt, const std::vector<KREngagementRequest>& requests)
{
    for (Cluster& cluster : clusterList) {
        std::int32_t close = 0;
        for (const KREngagementRequest& request : requests) {
            if (!isMember(cluster, request.player) || request.distance > tiles(config.closeTiles)) continue;
            const auto held = grants.grantOf(request.creature);
            if (held && held->granted) ++close;
        }
        cluster.meter += config.closeGainPerSecond * static_cast<float>(dt) * static_cast<float>(close);
        if (now - cluster.lastEvent > config.quietSeconds) cluster.meter -= config.decayPerSecond * static_cast<float>(dt);
        cluster.meter = std::clamp(cluster.meter, 0.0f, 1.0f);

        const double inPhase = now - cluster.phaseStart;
        Phase next = cluster.phase;
        if (cluster.phase == Phase::Build && cluster.meter >= config.peakAt) {
            next = Phase::Peak;
        } else if (cluster.phase == Phase::Peak && inPhase >= config.peakSeconds) {
            next = Phase::Relax;
        } else if (cluster.phase == Phase::Relax && (inPhase >= config.relaxSeconds || cluster.meter <= config.relaxUntil)) {
            next = Phase::Build;
            cluster.meter = std::min(cluster.meter, config.relaxUntil);
        }
        if (next != cluster.phase) {
            cluster.phase = next;
            cluster.phaseStart = now;
        }
        const float players = static_cast<float>(cluster.members.size());
        cluster.budget = (config.perCluster + config.perExtraPlayer * (players - 1.0f)) *
                         (cluster.phase == Phase::Relax ? config.relaxBudget : 1.0f);
    }
}

void KREngagementDirector::grant(double now, const std::vector<KREngagementRequest>& requests)
{
    std::set<std::uint64_t> asking;
    for (const KREngagementRequest& request : requests) {
        asking.insert(request.creature);
        if (request.distance <= tiles(config.closeTiles)) lastClose[request.creature] = now;
    }
    KREngagementSnapshot::Grants next;
    std::unordered_map<std::uint64_t, double> started;
    for (Cluster& cluster : clusterList) grantCluster(cluster, now, orderedRequests(cluster, now, requests), next, started);
    for (const KREngagementRequest& request : requests) {
        if (request.distance > tiles(config.engageTiles) || playerCluster.count(request.player)) continue;
        next[request.creature] = {true, request.player, holdRadiusFor(request.creature)};
    }
    std::erase_if(lastClose, [&](const auto& entry) { return !asking.count(entry.first); });
    grants.replaceGrants(std::move(next));
    grantStart = std::move(started);
    grants.replacePlayerClusters({playerCluster.begin(), playerCluster.end()});
}

// Unbudgeted requests by distance; then budgeted ones holding a live grant, oldest grant first;
// then the other budgeted ones by distance.
std::vector<const KREngagementRequest*> KREngagementDirector::orderedRequests(
    const Cluster& cluster, double now, const std::vector<KREngagementRequest>& requests) const
{
    std::vector<std::tuple<std::int32_t, double, const KREngagementRequest*>> ranked;
    for (const KREngagementRequest& request : requests) {
        if (request.distance > tiles(config.engageTiles) || !isMember(cluster, request.player)) continue;
        if (!request.budgeted) {
            ranked.emplace_back(0, request.distance, &request);
            continue;
        }
        const auto began = grantStart.find(request.creature);
        const auto close = lastClose.find(request.creature);
        const bool live = began != grantStart.end() &&
                          (now - began->second < config.stallSeconds ||
                           (close != lastClose.end() && now - close->second < config.stallSeconds));
        if (live)
            ranked.emplace_back(1, began->second, &request);
        else
            ranked.emplace_back(2, request.distance, &request);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<const KREngagementRequest*> ordered;
    for (const auto& entry : ranked) ordered.push_back(std::get<2>(entry));
    return ordered;
}

void KREngagementDirector::grantCluster(Cluster& cluster, double now,
                                        const std::vector<const KREngagementRequest*>& asking,
                                        KREngagementSnapshot::Grants& next,
                                        std::unordered_map<std::uint64_t, double>& started)
{
    cluster.spent = 0.0f;
    cluster.holding = 0;
    cluster.waiting = 0;
    cluster.holdDistances.clear();
    std::set<std::uint32_t> packs;
    for (const KREngagementRequest* request : asking) {
        const bool packHolds = request->pack != 0 && packs.count(request->pack);
        const float cost = request->cost * (packHolds ? config.packJoinShare : 1.0f);
        std::uint8_t target = request->player;
        bool granted = true;
        if (request->budgeted) {
            target = mercyTarget(cluster, request->player, now);
            granted = !underMercy(target, now) && cluster.budget > 0.0f &&
                      (cluster.holding == 0 || cluster.spent + cost <= cluster.budget + kBudgetSlack);
        }
        if (granted) {
            cluster.spent += cost;
            ++cluster.holding;
            if (request->pack != 0) packs.insert(request->pack);
            cluster.holdDistances.push_back(request->distance / tileSize);
            const auto began = grantStart.find(request->creature);
            started[request->creature] = began != grantStart.end() ? began->second : now;
        } else {
            ++cluster.waiting;
        }
        next[request->creature] = {granted, target, holdRadiusFor(request->creature)};
    }
}

// A budgeted attacker of a player under mercy turns to the first member who is not; with none,
// the target stays.
std::uint8_t KREngagementDirector::mercyTarget(const Cluster& cluster, std::uint8_t target, double now) const
{
    if (!underMercy(target, now)) return target;
    for (const std::uint8_t member : cluster.members) {
        if (!underMercy(member, now)) return member;
    }
    return target;
}

KREngagementDirector::Cluster* KREngagementDirector::clusterById(std::int32_t id)
{
    const auto found = std::find_if(clusterList.begin(), clusterList.end(), [id](const Cluster& c) { return c.id == id; });
    return found == clusterList.end() ? nullptr : &*found;
}

KREngagementDirector::Cluster* KREngagementDirector::clusterOfPlayer(std::uint8_t player)
{
    const auto found = playerCluster.find(player);
    return found == playerCluster.end() ? nullptr : clusterById(found->second);
}

std::vector<KREngagementDirector::ClusterView> KREngagementDirector::clusters() const
{
    std::vector<ClusterView> views;
    for (const Cluster& c : clusterList)
        views.push_back({c.id, c.members, c.phase, c.meter, c.budget, c.spent, c.holding, c.waiting});
    return views;
}

const char* KREngagementDirector::phaseName(std::int32_t phase)
{
    switch (phase) {
    case 0: return "build";
    case 1: return "peak";
    case 2: return "relax";
    default: return "?";
    }
}

void KREngagementDirector::log(double now, std::ostream& out)
{
    if (config.logSeconds <= 0.0f || now - lastLog < config.logSeconds) return;
    lastLog = now;
    for (const Cluster& c : clusterList) {
        if (c.holding == 0 && c.waiting == 0 && c.phase == Phase::Build && c.meter <= 0.0f) continue;
        out << "[Engagement] cluster " << c.id << " (players";
        for (const std::uint8_t member : c.members) out << ' ' << static_cast<int>(member);
        out << "): " << phaseName(static_cast<std::int32_t>(c.phase)) << ' ' << c.meter << ", budget " << c.budget
            << ", spent " << c.spent << " (" << c.holding << " holding";
        if (!c.holdDistances.empty()) {
            out << " at";
            for (const float distance : c.holdDistances) {
                std::ostringstream rounded;
                rounded << std::fixed << std::setprecision(1) << distance;
                out << ' ' << rounded.str();
            }
            out << " tiles";
        }
        out << ", " << c.waiting << " waiting)\n";
    }
}
