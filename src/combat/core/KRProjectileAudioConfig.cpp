#include "combat/core/KRProjectileAudioConfig.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

const json* member(const json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json* objectMember(const json& object, const char* key)
{
    const json* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

void readNumber(const json& object, const char* key, float& field, float low, float high)
{
    const json* value = member(object, key);
    if (value && value->is_number()) field = std::clamp(value->get<float>(), low, high);
}

void readBool(const json& object, const char* key, bool& field)
{
    const json* value = member(object, key);
    if (value && value->is_boolean()) field = value->get<bool>();
}

KRProjectileAudioConfig::Tracks tracksOf(const json& value)
{
    KRProjectileAudioConfig::Tracks tracks;
    if (value.is_string()) {
        tracks.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& entry : value)
            if (entry.is_string() && !entry.get<std::string>().empty()) tracks.push_back(entry.get<std::string>());
    }
    return tracks;
}

void readTracks(const json& object, KRProjectileAudioConfig::Tracks& tracks)
{
    if (const json* value = member(object, "tracks")) tracks = tracksOf(*value);
}

KRProjectileAudioConfig::InFlight inFlightOf(const json& entry)
{
    KRProjectileAudioConfig::InFlight flight;
    constexpr float kNoLimit = 3.4e38f;
    readTracks(entry, flight.tracks);
    readNumber(entry, "volume", flight.volume, 0.0f, 1.0f);
    readNumber(entry, "range", flight.range, 0.0f, kNoLimit);
    readNumber(entry, "sweepSeconds", flight.sweepSeconds, 0.0f, kNoLimit);
    flight.sweepSeconds = std::min(flight.sweepSeconds, 10.0f);
    readBool(entry, "loop", flight.loop);
    if (const json* listener = objectMember(entry, "listener")) {
        flight.listener = true;
        readNumber(*listener, "passDistance", flight.passDistance, 0.0f, kNoLimit);
        readNumber(*listener, "halfAngle", flight.halfAngle, 0.0f, 180.0f);
        readNumber(*listener, "minRange", flight.minRange, 0.0f, kNoLimit);
        readNumber(*listener, "maxRange", flight.maxRange, 0.0f, kNoLimit);
    }
    return flight;
}

void readImpact(const json& impact, KRProjectileAudioConfig::Impact& out)
{
    const std::pair<const char*, std::optional<KRProjectileAudioConfig::Tracks>*> surfaces[] = {
        {"terrain", &out.terrain}, {"object", &out.object}, {"water", &out.water},
        {"foliage", &out.foliage}, {"creature", &out.creature}};
    for (const auto& [key, list] : surfaces)
        if (const json* value = member(impact, key)) *list = tracksOf(*value);
    readNumber(impact, "volume", out.volume, 0.0f, 1.0f);
}

} // namespace

void KRProjectileAudioConfig::parse(const json& projectiles, KRProjectileAudioConfig& config)
{
    if (!projectiles.is_object()) return;
    const json* audio = objectMember(projectiles, "audio");
    if (!audio) return;
    config = KRProjectileAudioConfig{};
    config.configured = true;
    if (const json* fired = objectMember(*audio, "fired")) {
        readTracks(*fired, config.fired.tracks);
        readNumber(*fired, "volume", config.fired.volume, 0.0f, 1.0f);
        if (const json* range = member(*fired, "range"); range && range->is_number())
            config.fired.range = std::max(0.0f, range->get<float>());
        readBool(*fired, "perProjectile", config.fired.perProjectile);
    }
    if (const json* flights = member(*audio, "inFlight"); flights && flights->is_array())
        for (const json& entry : *flights)
            if (entry.is_object()) config.inFlight.push_back(inFlightOf(entry));
    if (const json* impact = objectMember(*audio, "impact")) readImpact(*impact, config.impact);
    const std::pair<const char*, Retrieved*> afterwards[] = {{"retrieved", &config.retrieved}, {"broken", &config.broken}};
    for (const auto& [key, target] : afterwards) {
        if (const json* block = objectMember(*audio, key)) {
            readTracks(*block, target->tracks);
            readNumber(*block, "volume", target->volume, 0.0f, 1.0f);
        }
    }
}

void KRProjectileAudioConfig::forEachTrack(KRProjectileAudioConfig& config, const std::function<void(std::string&)>& visit)
{
    auto visitAll = [&](Tracks& tracks) {
        for (std::string& track : tracks) visit(track);
    };
    visitAll(config.fired.tracks);
    for (InFlight& flight : config.inFlight) visitAll(flight.tracks);
    for (std::optional<Tracks>* list : {&config.impact.terrain, &config.impact.object, &config.impact.water,
                                        &config.impact.foliage, &config.impact.creature})
        if (*list) visitAll(**list);
    visitAll(config.retrieved.tracks);
    visitAll(config.broken.tracks);
}

void KRProjectileAudioConfig::resolvePaths(KRProjectileAudioConfig& config,
                                           const std::function<std::string(const std::string&)>& path)
{
    if (!path) return;
    forEachTrack(config, [&](std::string& track) { track = path(track); });
}
