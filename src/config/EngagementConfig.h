// The "engagement" section: the tuning of the engagement director of the creature services,
// which groups players into clusters and grants creatures the right to attack them.
#pragma once
#include "config/KRGameConfigurationRecords.h"

struct KRGameConfigurationRecords::EngagementConfig {
    bool enabled = false;
    float mergeTiles = 12.0f;           // merge distance of player clusters, tiles
    float splitTiles = 18.0f;           // split distance of player clusters, tiles
    float perCluster = 3.0f;            // budget of one cluster
    float perExtraPlayer = 1.5f;        // budget added for each extra player
    float holdMinTiles = 6.0f;          // band from which a creature's holding radius is drawn
    float holdMaxTiles = 10.0f;
    float engageTiles = 14.0f;          // engagement distance, tiles
    float stallSeconds = 6.0f;
    float packJoinShare = 0.5f;         // share of a pack that joins
    float damageGain = 1.0f;            // meter gains
    float knockdownGain = 0.15f;
    float deathGain = 0.5f;
    float killGain = 0.1f;
    float closeGainPerSecond = 0.03f;
    float closeTiles = 3.0f;            // distance that counts as close, tiles
    float quietSeconds = 4.0f;
    float decayPerSecond = 0.1f;        // meter decay per second
    float peakAt = 0.8f;                // meter level that counts as a peak
    float peakSeconds = 8.0f;
    float relaxSeconds = 12.0f;
    float relaxUntil = 0.3f;            // meter level that ends relaxing
    float relaxBudget = 0.25f;          // budget share while relaxing
    float mercyHealth = 25.0f;          // health threshold of the mercy rule
    float mercySeconds = 4.0f;
    float logSeconds = 0.0f;            // interval of the director's log lines; 0 logs none

    bool operator==(const EngagementConfig&) const = default;
};
