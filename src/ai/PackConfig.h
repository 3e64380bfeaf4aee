// The size and options of a creature pack, from the "behavior"."herd" object of a creature spawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct PackConfig {
    std::int32_t minSize = 1;
    std::int32_t maxSize = 1;
    float density = 2.0f;              // distance between neighbouring formation places, in tiles
    std::string script;                // the pack brain script's name
    nlohmann::json scriptConfig;       // the whole herd object, when a script is named
    std::vector<float> sizeWeights;    // relative weight of each size from minSize upward

    // Reads "sizeWeights": at most one weight per size from minSize to maxSize (numbers below 0
    // and non-numbers weigh 0); weights that sum to 0 or less are dropped.
    void readSizeWeights(const nlohmann::json& herd);
    // A pack size for a random number in [0, 1): maxSize without weights, else the size whose
    // weight the number falls in (sizes beyond the weights are never drawn).
    std::int32_t drawSize(double random) const;
};

// An optional quota for one kind of member in a pack.
struct PackKind {
    std::string name;
    std::int32_t minCount = 0;
    std::int32_t maxCount = 0;
};
