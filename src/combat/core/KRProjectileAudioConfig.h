// The sound set of one weapon's projectiles: fired, riding along or sweeping past while flying,
// impacts per surface, and picking a spent projectile up again or finding it broken.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct KRProjectileAudioConfig {
    using Tracks = std::vector<std::string>;   // sound file paths; one is picked at random

    struct Fired {
        Tracks tracks;
        float volume = 0.75f;               // 0 to 1
        float range = -1.0f;                // tiles; -1: the weapon's gunshot range
        bool perProjectile = false;         // one sound per projectile instead of per shot

        bool operator==(const Fired&) const = default;
    };
    struct InFlight {
        Tracks tracks;
        float volume = 0.8f;                // 0 to 1
        float range = -1.0f;                // tiles; -1: not set
        float passDistance = 3.0f;          // listener settings, tiles and degrees
        float halfAngle = 180.0f;
        float minRange = 0.0f;
        float maxRange = 0.0f;
        bool listener = false;              // a flyby sound rather than a riding one
        float sweepSeconds = 0.45f;         // 0 to 10
        bool loop = true;

        bool operator==(const InFlight&) const = default;
    };
    struct Impact {
        std::optional<Tracks> terrain, object, water, foliage, creature;
        float volume = -1.0f;               // 0 to 1; -1: not set

        bool operator==(const Impact&) const = default;
    };
    struct Retrieved {
        Tracks tracks;
        float volume = 0.8f;                // 0 to 1

        bool operator==(const Retrieved&) const = default;
    };

    Fired fired;
    std::vector<InFlight> inFlight;
    Impact impact;
    Retrieved retrieved;
    Retrieved broken;
    bool configured = false;                // the weapon has an "audio" object

    // Reads the "audio" object of a weapon's "projectiles" block; wrong types keep the defaults.
    static void parse(const nlohmann::json& projectiles, KRProjectileAudioConfig& config);
    // Replaces every path of every list by the function's result.
    static void resolvePaths(KRProjectileAudioConfig& config, const std::function<std::string(const std::string&)>& path);
    // Visits every path: fired, in-flight entries, present impact lists, retrieved, broken.
    static void forEachTrack(KRProjectileAudioConfig& config, const std::function<void(std::string&)>& visit);

    bool operator==(const KRProjectileAudioConfig&) const = default;
};
