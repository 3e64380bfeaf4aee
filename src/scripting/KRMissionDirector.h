// The running mission of a session, as the game's services tell it what happens in the hunt.
// Every notice is virtual and the base ignores it, as a session without a mission does; the
// scripted director derives from it.
#pragma once
#include <cstdint>

class KRMissionDirector {
public:
    virtual ~KRMissionDirector() = default;

    // A creature killed a player.
    virtual void creatureKilledPlayer(std::uint64_t /*creatureId*/, std::uint8_t /*victim*/) {}
};
