// Weather records: the weather in force or as configured, its weighted patterns and the
// particle layers drawn as discs around the eye.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/KRGameConfigurationRecords.h"

// One layer of weather particles drawn as discs around the eye.
struct WeatherParticleLayer {
    std::int32_t count = 0;
    float radius = 1.0f;
    float fallSpeed = 12.0f;
    float driftSpeed = 0.0f;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    float alpha = 1.0f;

    bool operator==(const WeatherParticleLayer&) const = default;
};

// One weighted weather pattern.
struct KRGameConfigurationRecords::WeatherPatternConfig {
    std::string type = "none";          // "none", "rain", "snow"
    float weight = 1.0f;
    float intensity = 0.5f;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    std::string label;

    bool operator==(const WeatherPatternConfig&) const = default;
};

struct KRGameConfigurationRecords::WeatherConfig {
    enum WeatherType : std::int32_t { None = 0, Rain = 1, Snow = 2 };

    std::int32_t type = None;
    float intensity = 0.5f;
    float windStrength = 0.0f;
    float windDirection = 0.0f;         // degrees
    bool fogEnabled = true;
    std::string rainAmbient;            // resolved path of the rain ambience sound
    float rainAmbientVolume = 0.8f;
    float hearingReductionAtMaxRain = 0.4f;
    std::vector<WeatherPatternConfig> patterns;
    float minDuration = 300.0f;         // seconds
    float maxDuration = 600.0f;
    float transitionDuration = 30.0f;
    std::vector<WeatherParticleLayer> particles;

    bool operator==(const WeatherConfig&) const = default;
};
