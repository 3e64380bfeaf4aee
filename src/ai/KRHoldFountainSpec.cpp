#include "ai/KRHoldFountainSpec.h"

#include "config/core/KRConfigSection.h"

#include <cmath>
#include <iostream>
#include <numbers>

namespace {

// One of the fountain's numbers: a finite number, else the default (logged when not a number).
float fountainNumber(const nlohmann::json& fountain, const char* key, float fallback, const std::string& name)
{
    const auto it = fountain.find(key);
    if (it == fountain.end()) return fallback;
    if (!it->is_number()) {
        std::cout << "[ClassicAI] '" << name << "' victimBody.bloodFountain." << key << " is not a number; "
                  << fallback << " kept\n";
        return fallback;
    }
    const double value = it->get<double>();
    return std::isfinite(value) ? KRConfigSection::toFloat(value) : fallback;
}

} // namespace

KRHoldFountainSpec KRHoldFountainSpec::parse(const nlohmann::json& victimBody, const std::string& name)
{
    KRHoldFountainSpec fountain;
    if (!victimBody.is_object()) return fountain;
    const auto it = victimBody.find("bloodFountain");
    if (it == victimBody.end()) return fountain;
    if (!it->is_object()) {
        std::cout << "[ClassicAI] '" << name << "' victimBody.bloodFountain is not an object; no fountain\n";
        return fountain;
    }
    fountain.seconds = krClamp(fountainNumber(*it, "seconds", fountain.seconds, name), 0.0f, 10.0f);
    fountain.height = krClamp(fountainNumber(*it, "height", fountain.height, name), 0.0f, 12.0f);
    fountain.rate = krClamp(fountainNumber(*it, "rate", fountain.rate, name), 0.0f, 1200.0f);
    return fountain;
}

bool KRHoldFountainSpec::liveAt(float t) const
{
    return seconds > 0.0f && rate > 0.0f && height > 0.0f && t >= 0.0f && t < seconds;
}

float KRHoldFountainSpec::strength(float t) const
{
    return liveAt(t) ? std::sqrt(1.0f - t / seconds) : 0.0f;
}

float KRHoldFountainSpec::dropletsPerSecond(float t) const
{
    const float fade = strength(t);
    if (fade <= 0.0f) return 0.0f;
    const float cycles = 1.8f * t;
    const float pulse = 0.5f + 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * (cycles - std::floor(cycles)));
    return (0.88f * pulse * pulse * pulse + 0.12f) * fade * rate;
}
