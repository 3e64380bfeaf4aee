// The pellet cloud of a weapon: a pellet count above 0 makes each shot one cloud of pellets
// traced together instead of separate projectiles.
#pragma once
#include <cstdint>

#include <nlohmann/json_fwd.hpp>

struct KRPelletCloudConfig {
    std::int32_t pellets = 0;           // pellets per shot; 0: no cloud
    float radius = 2.0f;                // at least 0
    float rangeFalloff = 1.0f;          // 0 to 1

    // Reads the "cloud" object of a weapon's "projectiles" block; other shapes change nothing.
    static void parse(const nlohmann::json& projectiles, KRPelletCloudConfig& config);

    bool operator==(const KRPelletCloudConfig&) const = default;
};
