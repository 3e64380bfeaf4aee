#include "ai/FlightTuning.h"

const std::string& FlightTuning::diveClip(const std::string& fallback) const
{
    for (const std::string* clip : {&diveAnimation, &glideAnimation, &flyAnimation}) {
        if (!clip->empty()) {
            return *clip;
        }
    }
    return fallback;
}
