#include "ai/KRDuckDodge.h"

#include "network/NetworkManager.h"
#include "player/core/KRBasePlayerController.h"

#include <random>

namespace {

std::mt19937& generator()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

} // namespace

double KRDuckDodge::crouchedSinceOf(bool isLocal, std::uint8_t player, const KRBasePlayerController* local,
                                    const Network::NetworkManager* network)
{
    if (isLocal) return local ? local->getCrouchStartTime() : -1.0;
    if (!network) return -1.0;
    const auto& players = network->remotePlayers();
    const auto found = players.find(player);
    return found == players.end() ? -1.0 : found->second.crouchStartTime;
}

double KRDuckDodge::dodgeChance(double crouchedSince, double now)
{
    if (crouchedSince < 0.0 || now < crouchedSince) return 0.0;
    return now - crouchedSince < kFreshDuckSeconds ? 1.0 : kHeldDuckChance;
}

bool KRDuckDodge::rollDodge(double crouchedSince, double now)
{
    const double u = static_cast<double>(generator()()) * (1.0 / 4294967296.0);
    return dodgeChance(crouchedSince, now) > u;
}

void KRDuckDodge::seed(std::uint32_t value) { generator().seed(value); }
