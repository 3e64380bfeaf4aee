// The kill-hold message: the host tells its guests that an animal (or a player wearing one) took a
// hunter's body in its jaws, or let it go. A release has flags 0 and anchor bone -1.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Network {

struct KillHoldWire {
    static constexpr std::uint8_t kTaken = 1;
    static constexpr std::uint8_t kCarry = 2;
    static constexpr std::uint8_t kHolderIsPlayer = 4;

    std::uint8_t flags = 0;
    std::uint8_t victim = 0;      // the player whose body it is
    std::uint64_t holder = 0;     // creature id, or player id when the holder is a player
    std::uint8_t part = 0;        // feet, head, torso, neck
    std::int16_t anchorBone = -1; // -2..32767
    std::array<float, 3> anchorPoint{};
    // Follow rate, max speed, smoothing, pull, held linear and angular damping, release fling.
    std::array<float, 7> spec{};
    std::array<float, 3> fountain{};   // seconds, height, rate; zero without a fountain

    static KillHoldWire release(std::uint8_t victim)
    {
        KillHoldWire wire;
        wire.victim = victim;
        return wire;
    }
    // Every float is a number: a peer's message with anything else is not used.
    bool allFinite() const
    {
        const auto finite = [](float v) { return std::isfinite(v); };
        return std::all_of(anchorPoint.begin(), anchorPoint.end(), finite) &&
               std::all_of(spec.begin(), spec.end(), finite) && std::all_of(fountain.begin(), fountain.end(), finite);
    }
    bool operator==(const KillHoldWire&) const = default;
};

} // namespace Network
