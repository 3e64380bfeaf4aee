// A creature's values by time of day: what its record authors for dawn, day and night, and the
// values it loaded with, from which every application starts so that none leaves a trace.
#pragma once
#include "ai/ClassicAIConfig.h"
#include "ai/KRTimeOfDayOverrides.h"

#include <nlohmann/json.hpp>

class KRCreatureTimeOfDay {
public:
    // Reads the record's overrides and keeps the loaded gait, senses and aggression as baselines.
    void capture(const nlohmann::json& record, const ClassicAIConfig& loaded);
    // Lays the block of the configuration's time of day (its night and dawn flags) over the
    // baselines. Nothing happens when the record authors nothing at all. With
    // `chaseMaxDistExplicit` an authored aggression leaves the chase distance alone.
    void apply(ClassicAIConfig& config, bool chaseMaxDistExplicit);

    const KRTimeOfDayOverrides& overrides() const { return m_overrides; }
    // What the block applied last authors.
    const KRTimeOfDayOverrides::Authored& authored() const { return m_authored; }
    // Set by the ambient spawner: vision is capped at 4 and smell is off.
    bool sensesDulled = false;

private:
    KRTimeOfDayOverrides m_overrides;
    KRTimeOfDayGait m_baseGait;
    KRTimeOfDaySenses m_baseSenses;
    float m_baseAggressionClamped = 0.0f;
    float m_baseChaseMaxDist = 0.0f;
    KRTimeOfDayOverrides::Authored m_authored;
};
