#include "support/RecordingNetworkManager.h"

#include <algorithm>

namespace krtest {

bool RecordingNetworkManager::hasCreatureAvatar(std::uint8_t player) const
{
    return std::find(creaturePlayers.begin(), creaturePlayers.end(), player) != creaturePlayers.end();
}

void RecordingNetworkManager::sendPlayerDeath(std::uint8_t victim, std::uint8_t killer, const glm::vec3& victimPosition,
                                              const glm::vec3& killerPosition, std::uint64_t creatureId,
                                              const std::string& creatureName, const std::string& cause)
{
    deaths.push_back({victim, killer, victimPosition, killerPosition, creatureId, creatureName, cause});
}

} // namespace krtest
