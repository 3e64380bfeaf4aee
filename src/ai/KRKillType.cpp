#include "ai/KRKillType.h"

#include "config/core/KRConfigSection.h"

#include <iostream>
#include <optional>

namespace {

std::optional<KRKillType::Then> thenNamed(const std::string& text)
{
    for (KRKillType::Then then : {KRKillType::Then::Feed, KRKillType::Then::Ragdoll, KRKillType::Then::Despawn}) {
        if (text == KRKillType::thenName(then)) return then;
    }
    return std::nullopt;
}

// The entry an element describes, or none (logged) when it cannot be used.
std::optional<KRKillType> killTypeOf(const KRConfigSection& entry, const std::string& name)
{
    KRKillType type;
    std::string then = "feed";
    entry.read("animation", type.animation);
    entry.read("victimAnimation", type.victimAnimation);
    entry.read("weight", type.weight);
    entry.read("then", then);
    const std::optional<KRKillType::Then> known = thenNamed(then);
    if (type.animation.empty()) {
        std::cout << "[AI] " << name << ": a killTypes entry with no animation; skipped\n";
    } else if (!known) {
        std::cout << "[AI] " << name << ": killTypes '" << type.animation << "' has then '" << then
                  << "' (feed, ragdoll or despawn); skipped\n";
    } else if (type.weight < 0.0f) {
        std::cout << "[AI] " << name << ": killTypes '" << type.animation << "' has a negative weight; skipped\n";
    } else {
        type.then = *known;
        return type;
    }
    return std::nullopt;
}

} // namespace

std::vector<KRKillType> KRKillType::parse(const nlohmann::json& record, const std::string& name)
{
    std::vector<KRKillType> types;
    if (!record.is_object()) return types;
    const auto list = record.find("killTypes");
    if (list == record.end()) return types;
    if (!list->is_array()) {
        std::cout << "[AI] " << name << ": killTypes is not an array; ignored\n";
        return types;
    }
    for (std::size_t i = 0; i < list->size(); ++i) {
        const nlohmann::json& element = (*list)[i];
        if (!element.is_object()) continue;
        const KRConfigSection entry(element, "killTypes[" + std::to_string(i) + "]");
        if (std::optional<KRKillType> type = killTypeOf(entry, name)) types.push_back(std::move(*type));
    }
    return types;
}

int KRKillType::pick(const std::vector<KRKillType>& types, float u)
{
    float sum = 0.0f;
    int lastPositive = -1;
    for (std::size_t i = 0; i < types.size(); ++i) {
        sum += types[i].weight;
        if (types[i].weight > 0.0f) lastPositive = static_cast<int>(i);
    }
    if (types.empty() || !(sum > 0.0f)) return -1;
    float r = sum * u;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!(types[i].weight > 0.0f)) continue;
        if (r < types[i].weight) return static_cast<int>(i);
        r -= types[i].weight;
    }
    return lastPositive;
}

const char* KRKillType::thenName(Then then)
{
    switch (then) {
    case Then::Ragdoll: return "ragdoll";
    case Then::Despawn: return "despawn";
    case Then::Feed: break;
    }
    return "feed";
}
