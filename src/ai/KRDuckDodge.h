// Whether a hunter ducks under a creature's grab or lunge, from how long he has been crouching:
// a fresh duck (under a second) always works, a held crouch seven times in ten, a standing hunter
// never. The draw comes from one process-wide generator, seeded once from the system's random
// device unless a test seeded it first; callers draw from the main thread only.
#pragma once
#include <cstdint>

class KRBasePlayerController;
namespace Network {
class NetworkManager;
}

class KRDuckDodge {
public:
    static constexpr double kFreshDuckSeconds = 1.0;
    static constexpr double kHeldDuckChance = 0.7;

    // When the hunter began to crouch, -1 when he is not crouching or unknown: the local
    // controller's crouch for the local hunter, else the session's record of that player.
    static double crouchedSinceOf(bool isLocal, std::uint8_t player, const KRBasePlayerController* local,
                                  const Network::NetworkManager* network);
    // The chance of ducking for a crouch begun at crouchedSince, at now.
    static double dodgeChance(double crouchedSince, double now);
    static bool rollDodge(double crouchedSince, double now);
    // Restarts the generator from a seed, for repeatable draws.
    static void seed(std::uint32_t value);
};
