#include "ai/KREngagementSnapshot.h"

std::optional<KREngagementSnapshot::Grant> KREngagementSnapshot::grantOf(std::uint64_t creature) const
{
    if (!isEnabled) return std::nullopt;
    const auto found = grants.find(creature);
    if (found == grants.end()) return std::nullopt;
    return found->second;
}

std::optional<int> KREngagementSnapshot::clusterOf(std::uint8_t player) const
{
    const auto found = playerClusters.find(player);
    if (found == playerClusters.end()) return std::nullopt;
    return found->second;
}

bool KREngagementSnapshot::mayCommit(std::uint64_t creature, std::uint8_t player) const
{
    if (!isEnabled) return true;
    const auto askedCluster = clusterOf(player);
    if (!askedCluster) return true;
    const auto grant = grantOf(creature);
    if (!grant) return true;
    if (!grant->granted) return false;
    const auto grantedCluster = clusterOf(grant->player);
    return grantedCluster && *grantedCluster == *askedCluster;
}

void KREngagementSnapshot::clear()
{
    grants.clear();
    playerClusters.clear();
}
