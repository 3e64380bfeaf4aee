// Another person in the session, as this machine knows him: his body, how he crouches and whether
// he is still within the spawn protection of his last respawn.
#pragma once
#include <cstdint>
#include <memory>

class KRRemotePlayerController;

namespace Network {

struct RemotePlayer {
    std::uint8_t id = 0;
    std::shared_ptr<KRRemotePlayerController> controller;   // his body here; may be empty
    double crouchStartTime = -1.0;   // session time his current crouch began; -1 standing
    // Spawn protection: while protected he cannot be killed; with the hold set the protection
    // lasts until it is lifted, otherwise for protectionSeconds after protectionStart.
    bool spawnProtected = false;
    bool protectionHold = false;
    double protectionStart = 0.0;
    float protectionSeconds = 0.0f;

    // Whether the protection still covers him at that time.
    bool protectedAt(double now) const
    {
        if (!spawnProtected) return false;
        return protectionHold || now - protectionStart < static_cast<double>(protectionSeconds);
    }
};

} // namespace Network
