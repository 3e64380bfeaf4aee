#include "world/core/KRFoliageSoundSet.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

float numberOr(const json& object, const char* key, float fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<float>() : fallback;
}

std::vector<std::string> stringsOf(const json& object, const char* key)
{
    std::vector<std::string> out;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return out;
    for (const json& entry : *it)
        if (entry.is_string()) out.push_back(entry.get<std::string>());
    return out;
}

} // namespace

bool KRFoliageSoundSet::parse(const json& value, KRFoliageSoundSet& set)
{
    if (!value.is_object()) return false;
    KRFoliageSoundSet fresh;
    fresh.defined = true;
    fresh.tracks = stringsOf(value, "tracks");
    fresh.volume = numberOr(value, "volume", -1.0f);
    fresh.cooldown = numberOr(value, "cooldown", -1.0f);
    fresh.creatureGain = numberOr(value, "creatureGain", -1.0f);
    auto bands = value.find("byWeight");
    if (bands != value.end() && bands->is_array()) {
        for (const json& entry : *bands) {
            if (!entry.is_object()) continue;
            KRFoliageSoundBand band;
            band.minWeight = numberOr(entry, "minWeight", 0.0f);
            band.volume = numberOr(entry, "volume", -1.0f);
            band.tracks = stringsOf(entry, "tracks");
            fresh.bands.push_back(std::move(band));
        }
        std::stable_sort(fresh.bands.begin(), fresh.bands.end(),
                         [](const KRFoliageSoundBand& a, const KRFoliageSoundBand& b) { return a.minWeight > b.minWeight; });
    }
    set = std::move(fresh);
    return true;
}

std::pair<std::vector<std::string>, float> KRFoliageSoundSet::pick(float weight, float fallbackVolume) const
{
    const float setVolume = volume >= 0.0f ? volume : fallbackVolume;
    for (const KRFoliageSoundBand& band : bands)
        if (band.minWeight <= weight) return {band.tracks, band.volume >= 0.0f ? band.volume : setVolume};
    return {tracks, setVolume};
}

bool KRFoliageSoundSet::silent() const
{
    return tracks.empty() &&
           std::all_of(bands.begin(), bands.end(), [](const KRFoliageSoundBand& b) { return b.tracks.empty(); });
}

void KRFoliageSoundSet::forEachTrack(const std::function<void(std::string&)>& visit)
{
    for (std::string& track : tracks) visit(track);
    for (KRFoliageSoundBand& band : bands)
        for (std::string& track : band.tracks) visit(track);
}

void KRFoliageSoundSet::forEachTrack(const std::function<void(const std::string&)>& visit) const
{
    for (const std::string& track : tracks) visit(track);
    for (const KRFoliageSoundBand& band : bands)
        for (const std::string& track : band.tracks) visit(track);
}
