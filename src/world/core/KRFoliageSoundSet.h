// The rustle a plant makes when a body pushes through it: sound files, volume, cooldown,
// creature gain, and weight bands so that heavy bodies sound different from light ones.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

struct KRFoliageSoundBand {
    float minWeight = 0.0f;             // weight in hunters from which the band applies
    std::vector<std::string> tracks;    // sound file paths
    float volume = -1.0f;               // -1: the set's volume

    bool operator==(const KRFoliageSoundBand&) const = default;
};

struct KRFoliageSoundSet {
    bool defined = false;               // read from a JSON object
    std::vector<std::string> tracks;    // bodies lighter than every band
    float volume = -1.0f;               // -1: unset
    float cooldown = -1.0f;             // seconds between two rustles of one body; -1: unset
    float creatureGain = -1.0f;         // extra gain for creature-shaped bodies; -1: unset
    std::vector<KRFoliageSoundBand> bands; // sorted by falling minWeight, equal weights in file order

    // Replaces the whole set with one read from an object; other values leave it. True when replaced.
    static bool parse(const nlohmann::json& value, KRFoliageSoundSet& set);
    // The tracks and volume for a body of this weight (heaviest fitting band first).
    std::pair<std::vector<std::string>, float> pick(float weight, float fallbackVolume) const;
    // True when the set's own list and every band's list are empty.
    bool silent() const;
    // Visits the set's own tracks, then every band's, in order.
    void forEachTrack(const std::function<void(std::string&)>& visit);
    void forEachTrack(const std::function<void(const std::string&)>& visit) const;

    bool operator==(const KRFoliageSoundSet&) const = default;
};
