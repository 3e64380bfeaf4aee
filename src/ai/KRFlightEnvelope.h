// The heights a possessed flyer keeps to above the surface: a hard floor, a band it cruises in
// and a ceiling; climbing fades out above the band and diving below it.
#pragma once

struct FlightTuning;

namespace locomotion {

struct KRFlightEnvelope {
    float floor = 4.0f;
    float lowBand = 112.5f;
    float highBand = 175.0f;
    float ceiling = 2024.0f;

    static KRFlightEnvelope of(const FlightTuning& tuning);
    // The share (0 … 1) of a vertical rate the flyer may use at this height above the surface.
    float authorityAt(float agl, float rate) const;
};

} // namespace locomotion
