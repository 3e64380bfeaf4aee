// The sound sections: the sound mix with spatial settings, proximity voice chat, footsteps, water
// and impact sounds, hunters' death and hurt cries, and the reverb of the surroundings.
#pragma once
#include <string>
#include <vector>

#include "config/KRGameConfigurationRecords.h"

struct KRGameConfigurationRecords::AudioMixConfig {
    float master = 1.0f;                // the seven volumes, 0 to 1
    float ambient = 1.0f;
    float creatures = 1.0f;
    float weapons = 1.0f;
    float player = 1.0f;
    float effects = 1.0f;
    float interface = 1.0f;
    bool headphones = false;            // "spatialMode": "headphones" or "speakers"
    bool occlusion = true;              // acoustic occlusion of sounds
    bool surroundingReverb = true;      // reverb of the surroundings

    bool operator==(const AudioMixConfig&) const = default;
};

struct KRGameConfigurationRecords::VoiceChatConfig {
    bool enabled = false;
    bool pushToTalk = true;             // "mode": "pushToTalk" or "voiceActivation"
    float vadThreshold = 0.02f;         // voice activation threshold, 0.001 to 0.5
    std::string inputDevice;            // capture device name; empty for the default
    float volume = 1.0f;                // playback volume, 0 to 1

    bool operator==(const VoiceChatConfig&) const = default;
};

// "footstepSounds": the hunter's own footsteps.
struct FootstepConfig {
    std::vector<std::string> tracks;    // resolved sound files
    float interval = 0.35f;             // seconds between steps
    float minMovement = 0.05f;          // movement below which no step sounds
    float runningSpeedThreshold = 20.0f;
    float volume = 0.7f;
    float maxDistance = 50.0f;

    bool operator==(const FootstepConfig&) const = default;
};

// "waterAudio": sounds under and near water.
struct WaterAudioConfig {
    std::string underwaterAmbient;      // resolved sound file
    std::vector<std::string> waterFootsteps;
    float nearWaterDistance = 80.0f;
    float underwaterAmbientVolume = 0.4f;
    float waterFootstepVolume = 0.35f;
    float underwaterHearingReduction = 0.65f;
    float underwaterHighFrequencyCut = 0.85f;

    bool operator==(const WaterAudioConfig&) const = default;
};

// "impactSounds": sounds of a shot hitting each kind of surface.
struct ImpactSoundConfig {
    std::vector<std::string> terrain;
    std::vector<std::string> object;
    std::vector<std::string> water;
    std::vector<std::string> foliage;
    std::vector<std::string> creature;
    float volume = 0.3f;

    bool operator==(const ImpactSoundConfig&) const = default;
};

// "hunterDeathSounds": the cries of a dying hunter, of a computer hunter, and of a carried one.
struct HunterDeathSoundConfig {
    std::vector<std::string> tracks;
    std::vector<std::string> botTracks;
    std::vector<std::string> carriedTracks;
    float botTrackChance = 0.5f;        // 0 to 1
    bool defaultsSeeded = false;        // the stock sounds were added once

    bool operator==(const HunterDeathSoundConfig&) const = default;
};

// "hunterHurtSounds": the cries of a hurt computer hunter.
struct HunterHurtSoundConfig {
    std::vector<std::string> botTracks;
    float cooldown = 1.0f;              // seconds, at least 0
    bool defaultsSeeded = false;

    bool operator==(const HunterHurtSoundConfig&) const = default;
};

// "environmentalAudio": the reverb of the surroundings.
struct EnvironmentalAudioConfig {
    bool enabled = true;
    std::string preset = "forest";
    float wetMix = 0.6f;
    bool followMapEnvironment = true;

    bool operator==(const EnvironmentalAudioConfig&) const = default;
};
