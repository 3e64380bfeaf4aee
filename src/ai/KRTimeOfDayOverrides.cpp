#include "ai/KRTimeOfDayOverrides.h"

#include "config/core/KRConfigSection.h"

#include <algorithm>

namespace {

// A non-empty string under `key` of an object.
std::optional<std::string> overrideClip(const nlohmann::json& container, const char* key)
{
    if (!container.is_object()) return std::nullopt;
    const auto it = container.find(key);
    if (it == container.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
    return it->get<std::string>();
}

// A number under `key` that passes `accept`.
template <typename Accept>
std::optional<float> overrideNumber(const nlohmann::json& container, const char* key, Accept accept)
{
    const auto it = container.find(key);
    if (it == container.end() || !it->is_number()) return std::nullopt;
    const float value = KRConfigSection::toFloat(it->get<double>());
    return accept(value) ? std::optional<float>(value) : std::nullopt;
}

std::optional<float> overrideSpeed(const nlohmann::json& block, const char* key)
{
    return overrideNumber(block, key, [](float value) { return value > 0.0f; });
}

std::optional<float> overrideAmount(const nlohmann::json& behavior, const char* key)
{
    return overrideNumber(behavior, key, [](float value) { return value >= 0.0f; });
}

KRTimeOfDayOverrides::Block overrideBlockOf(const nlohmann::json& object)
{
    KRTimeOfDayOverrides::Block block;
    if (!object.is_object()) return block;
    if (const auto animations = object.find("animations"); animations != object.end()) {
        block.walkClip = overrideClip(*animations, "WALK");
        block.runClip = overrideClip(*animations, "RUN");
        block.swimClip = overrideClip(*animations, "SWIM");
    }
    block.roarClip = overrideClip(object, "roarAnim");
    block.walkSpeed = overrideSpeed(object, "walkSpeed");
    block.runSpeed = overrideSpeed(object, "runSpeed");
    if (const auto behavior = object.find("behavior"); behavior != object.end() && behavior->is_object()) {
        block.vision = overrideAmount(*behavior, "vision");
        block.hearingRange = overrideAmount(*behavior, "hearingRange");
        block.smellBaseRange = overrideAmount(*behavior, "smellBaseRange");
        block.smellDetectionThreshold = overrideAmount(*behavior, "smellDetectionThreshold");
        block.aggression = overrideAmount(*behavior, "aggression");
        if (block.aggression) block.aggression = std::min(*block.aggression, 1.0f);
        block.chargeDistance = overrideAmount(*behavior, "chargeDistance");
    }
    return block;
}

template <typename T>
void layOverride(T& value, const std::optional<T>& authored)
{
    if (authored) value = *authored;
}

} // namespace

bool KRTimeOfDayOverrides::Block::empty() const
{
    return *this == Block{};
}

KRTimeOfDayOverrides KRTimeOfDayOverrides::parse(const nlohmann::json& record)
{
    KRTimeOfDayOverrides overrides;
    if (!record.is_object()) return overrides;
    const auto times = record.find("timeOfDayOverrides");
    if (times == record.end() || !times->is_object()) return overrides;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (const auto block = times->find(kKeys[i]); block != times->end()) overrides.m_blocks[i] = overrideBlockOf(*block);
    }
    return overrides;
}

KRTimeOfDayOverrides::Time KRTimeOfDayOverrides::timeOf(bool night, bool dawn)
{
    return night ? Time::Night : dawn ? Time::Dawn : Time::Day;
}

KRTimeOfDayGait KRTimeOfDayOverrides::apply(const KRTimeOfDayGait& base, Time time) const
{
    const Block& authored = block(time);
    KRTimeOfDayGait gait = base;
    layOverride(gait.walkClip, authored.walkClip);
    layOverride(gait.runClip, authored.runClip);
    layOverride(gait.swimClip, authored.swimClip);
    layOverride(gait.roarClip, authored.roarClip);
    layOverride(gait.walkSpeed, authored.walkSpeed);
    layOverride(gait.runSpeed, authored.runSpeed);
    return gait;
}

KRTimeOfDaySenses KRTimeOfDayOverrides::apply(const KRTimeOfDaySenses& base, Time time) const
{
    const Block& authored = block(time);
    KRTimeOfDaySenses senses = base;
    layOverride(senses.vision, authored.vision);
    layOverride(senses.hearingRange, authored.hearingRange);
    layOverride(senses.smellBaseRange, authored.smellBaseRange);
    layOverride(senses.smellDetectionThreshold, authored.smellDetectionThreshold);
    layOverride(senses.aggression, authored.aggression);
    layOverride(senses.chargeDistance, authored.chargeDistance);
    return senses;
}

KRTimeOfDayOverrides::Authored KRTimeOfDayOverrides::authored(Time time) const
{
    const Block& authored = block(time);
    return {authored.vision.has_value(),
            authored.smellBaseRange.has_value() || authored.smellDetectionThreshold.has_value(),
            authored.aggression.has_value()};
}

bool KRTimeOfDayOverrides::empty() const
{
    return std::all_of(m_blocks.begin(), m_blocks.end(), [](const Block& block) { return block.empty(); });
}
