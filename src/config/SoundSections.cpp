// The readers of the sound sections that are read but never written: footsteps, foliage
// movement, water, impacts, hunters' death and hurt cries, and the reverb of the surroundings.
#include <iostream>
#include <limits>

#include "config/core/KRConfigSection.h"
#include "config/KRGameConfiguration.h"

using nlohmann::json;

namespace {

// A list of sound files replaced from an array whose elements must all be strings.
void readTrackList(const KRConfigSection& s, const char* key, std::vector<std::string>& list,
                   const KRGameConfiguration& config)
{
    const json* value = s.get(key);
    if (!value || !value->is_array()) return;
    list.clear();
    for (std::size_t i = 0; i < value->size(); ++i)
        list.push_back(config.constructPath(
            KRConfigSection::stringOf((*value)[i], s.pathOf(key) + "[" + std::to_string(i) + "]")));
}

// A list of sound files replaced from an array, keeping only its non-empty strings.
void readLenientTrackList(const KRConfigSection& s, const char* key, std::vector<std::string>& list,
                          const KRGameConfiguration& config)
{
    const json* value = s.get(key);
    if (!value || !value->is_array()) return;
    list.clear();
    for (const json& element : *value)
        if (element.is_string() && !element.get_ref<const std::string&>().empty())
            list.push_back(config.constructPath(element.get<std::string>()));
}

} // namespace

void KRGameConfiguration::parseFootstepConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "footstepSounds", "footstepSounds");
    if (!section) return;
    const KRConfigSection& s = *section;
    readTrackList(s, "tracks", footsteps.tracks, *this);
    footsteps.interval = s.value("interval", 0.35f);
    footsteps.minMovement = s.value("minMovement", 0.05f);
    footsteps.runningSpeedThreshold = s.value("runningSpeedThreshold", 20.0f);
    footsteps.volume = s.value("volume", 0.7f);
    footsteps.maxDistance = s.value("maxDistance", 50.0f);
}

void KRGameConfiguration::parseFoliageAudioConfig(const json& document)
{
    if (!KRConfigSection::find(document, "foliageMovementSounds", "foliageMovementSounds")) return;
    KRConfigSection::nameTypeErrors("foliageMovementSounds",
                                    [&] { KRFoliageSoundSet::parse(document["foliageMovementSounds"], foliageSounds); });
    foliageSounds.forEachTrack([this](std::string& track) { track = constructPath(track); });
}

void KRGameConfiguration::parseWaterAudioConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "waterAudio", "waterAudio");
    if (!section) return;
    const KRConfigSection& s = *section;
    std::string ambient;
    if (s.readIfString("underwaterAmbient", ambient)) waterAudio.underwaterAmbient = constructPath(ambient);
    readTrackList(s, "waterFootsteps", waterAudio.waterFootsteps, *this);
    waterAudio.nearWaterDistance = s.value("nearWaterDistance", 80.0f);
    waterAudio.underwaterAmbientVolume = s.value("underwaterAmbientVolume", 0.4f);
    waterAudio.waterFootstepVolume = s.value("waterFootstepVolume", 0.35f);
    waterAudio.underwaterHearingReduction = s.value("underwaterHearingReduction", 0.65f);
    waterAudio.underwaterHighFrequencyCut = s.value("underwaterHighFrequencyCut", 0.85f);
}

void KRGameConfiguration::parseImpactSoundConfig(const json& document)
{
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "impactSounds", "impactSounds");
    if (!section) return;
    const KRConfigSection& s = *section;
    for (auto [key, list] : {std::pair{"terrain", &impactSounds.terrain}, std::pair{"object", &impactSounds.object},
                             std::pair{"water", &impactSounds.water}, std::pair{"foliage", &impactSounds.foliage},
                             std::pair{"creature", &impactSounds.creature}})
        readTrackList(s, key, *list, *this);
    impactSounds.volume = s.value("volume", 0.3f);
}

void KRGameConfiguration::parseHunterDeathSoundConfig(const json& document)
{
    HunterDeathSoundConfig& sounds = hunterDeathSounds;
    if (!sounds.defaultsSeeded) {
        sounds.defaultsSeeded = true;
        sounds.tracks.push_back(constructPath("game/audio/HUM_DIE1.WAV"));
        sounds.botTracks.push_back(constructPath("game/audio/BOTYELL.wav"));
        for (const char* carried : {"game/audio/HUM_CARRIED.wav", "game/audio/HUM_CARRIED2.wav", "game/audio/HUM_CARRIED3.wav"})
            sounds.carriedTracks.push_back(constructPath(carried));
    }
    const std::optional<KRConfigSection> section =
        KRConfigSection::find(document, "hunterDeathSounds", "hunterDeathSounds");
    if (!section) return;
    readLenientTrackList(*section, "tracks", sounds.tracks, *this);
    readLenientTrackList(*section, "botTracks", sounds.botTracks, *this);
    readLenientTrackList(*section, "carriedTracks", sounds.carriedTracks, *this);
    section->readIfNumber("botTrackChance", sounds.botTrackChance, 0.0f, 1.0f);
}

void KRGameConfiguration::parseHunterHurtSoundConfig(const json& document)
{
    HunterHurtSoundConfig& sounds = hunterHurtSounds;
    if (!sounds.defaultsSeeded) {
        sounds.defaultsSeeded = true;
        for (char i = '1'; i <= '5'; ++i)
            sounds.botTracks.push_back(constructPath(std::string("game/audio/HUM_HURT") + i + ".wav"));
    }
    const std::optional<KRConfigSection> section = KRConfigSection::find(document, "hunterHurtSounds", "hunterHurtSounds");
    if (!section) return;
    readLenientTrackList(*section, "botTracks", sounds.botTracks, *this);
    section->readIfNumber("cooldown", sounds.cooldown, 0.0f, std::numeric_limits<float>::max());
}

void KRGameConfiguration::parseEnvironmentalAudioConfig(const json& document)
{
    const std::optional<KRConfigSection> section =
        KRConfigSection::find(document, "environmentalAudio", "environmentalAudio");
    if (!section) return;
    const KRConfigSection& s = *section;
    environmentalAudio.enabled = s.value("enabled", true);
    environmentalAudio.preset = s.value("preset", std::string("forest"));
    environmentalAudio.wetMix = s.value("wetMix", 0.6f);
    environmentalAudio.followMapEnvironment = s.value("followMapEnvironment", true);
}
