// The "audio" and "voice" sections: the sound mix with spatial settings, and proximity voice chat.
#pragma once
#include <string>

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
