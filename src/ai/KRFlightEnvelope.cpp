#include "ai/KRFlightEnvelope.h"

#include "ai/FlightTuning.h"

#include <algorithm>

namespace locomotion {

KRFlightEnvelope KRFlightEnvelope::of(const FlightTuning& tuning)
{
    KRFlightEnvelope envelope;
    const float upper = tuning.altitudeUpperThreshold;
    const float lower = tuning.altitudeLowerThreshold;
    envelope.floor = 4.0f;
    envelope.lowBand = std::max(std::min(upper, lower), envelope.floor);
    envelope.highBand = std::max(envelope.lowBand, std::max(upper, lower));
    envelope.ceiling = std::max(8.0f * std::max(tuning.cruisingAltitude, envelope.highBand), envelope.highBand);
    return envelope;
}

float KRFlightEnvelope::authorityAt(float agl, float rate) const
{
    if (rate > 0.0f && agl > highBand) {
        return std::clamp(1.0f - (agl - highBand) / std::max(ceiling - highBand, 0.001f), 0.0f, 1.0f);
    }
    if (rate < 0.0f && agl < lowBand) {
        return std::clamp(1.0f - (lowBand - agl) / std::max(lowBand - floor, 0.001f), 0.0f, 1.0f);
    }
    return 1.0f;
}

} // namespace locomotion
