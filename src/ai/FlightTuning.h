// How a possessed flyer holds its altitude, climbs, dives and which clips it plays; read from the
// creature's spawn arguments with its perch tuning.
#pragma once
#include "ai/PerchTuning.h"

#include <string>

struct FlightTuning {
    float cruisingAltitude = 253.0f;   // never below minAltitude
    float altitudeUpperThreshold = 175.0f;
    float altitudeLowerThreshold = 112.5f;
    float minAltitude = 16.0f;
    float ascentRate = 6.0f;
    float descentRate = 16.0f;
    float flyUpSpeed = 1.5f;
    float flyDownSpeed = 1.3f;
    float flySpeedMultiplier = 1.8f;
    float flyOscillationPeriod = 8.0f;
    std::string flyAnimation;
    std::string glideAnimation;
    std::string fallAnimation;
    std::string diveAnimation;
    std::string deathAnimation;
    locomotion::PerchTuning perch;

    // The first clip set of dive, glide and fly, else the fallback.
    const std::string& diveClip(const std::string& fallback) const;
};
