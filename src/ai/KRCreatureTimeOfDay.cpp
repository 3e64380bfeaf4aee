#include "ai/KRCreatureTimeOfDay.h"

#include <algorithm>

void KRCreatureTimeOfDay::capture(const nlohmann::json& record, const ClassicAIConfig& loaded)
{
    m_overrides = KRTimeOfDayOverrides::parse(record);
    m_baseGait = {loaded.walkAnim, loaded.runAnim, loaded.swimAnim, loaded.roarAnim, loaded.walkSpeed, loaded.runSpeed};
    m_baseSenses = {loaded.vision, loaded.hearingRange, loaded.smellBaseRange, loaded.smellDetectionThreshold,
                    loaded.aggression, loaded.chargeDistance};
    m_baseAggressionClamped = loaded.aggressionClamped;
    m_baseChaseMaxDist = loaded.chaseMaxDist;
}

void KRCreatureTimeOfDay::apply(ClassicAIConfig& config, bool chaseMaxDistExplicit)
{
    if (m_overrides.empty()) return;
    const KRTimeOfDayOverrides::Time time = KRTimeOfDayOverrides::timeOf(config.isNight, config.isDawn);
    const KRTimeOfDayGait gait = m_overrides.apply(m_baseGait, time);
    config.walkAnim = gait.walkClip;
    config.runAnim = gait.runClip;
    config.swimAnim = gait.swimClip;
    config.roarAnim = gait.roarClip;
    config.walkSpeed = gait.walkSpeed;
    config.runSpeed = gait.runSpeed;
    m_authored = m_overrides.authored(time);
    const KRTimeOfDaySenses senses = m_overrides.apply(m_baseSenses, time);
    config.vision = senses.vision;
    config.hearingRange = senses.hearingRange;
    config.smellBaseRange = senses.smellBaseRange;
    config.smellDetectionThreshold = senses.smellDetectionThreshold;
    config.chargeDistance = senses.chargeDistance;
    if (m_authored.aggression) {
        config.aggression = senses.aggression;
        config.aggressionClamped = std::clamp(senses.aggression, 0.0f, 1.0f);
        if (!chaseMaxDistExplicit) config.chaseMaxDist = (senses.aggression * 10.0f + 20.0f) * 16.0f;
    } else {
        config.aggression = m_baseSenses.aggression;
        config.aggressionClamped = m_baseAggressionClamped;
        config.chaseMaxDist = m_baseChaseMaxDist;
    }
    if (sensesDulled) {
        config.vision = std::min(config.vision, 4.0f);
        config.useSmellDetection = false;
    }
}
