#include "mods/core/KRAdvancementTrack.h"

#include "mods/core/ConfigSelectionOverride.h"

#include <iostream>

using json = nlohmann::json;

std::string KRAdvancementCanonicalId(const std::string& text) {
    std::string id = text;
    for (char& c : id) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return id;
}

namespace {

// A whole-number score from a JSON number, fractions cut off and the range clamped.
std::int32_t scoreOf(const json& value) {
    if (value.is_number_integer())
        return std::int32_t(std::clamp<std::int64_t>(value.get<std::int64_t>(), INT32_MIN, INT32_MAX));
    return std::int32_t(std::clamp(value.get<double>(), double(INT32_MIN), double(INT32_MAX)));
}

std::int32_t scoreMember(const json& object, const char* key, std::int32_t fallback) {
    auto found = object.find(key);
    return found == object.end() ? fallback : scoreOf(*found);
}

} // namespace

KRAdvancementTrack KRAdvancementTrack::parse(const json& value, const std::string& source) {
    KRAdvancementTrack track;
    track.source = source;
    if (!value.is_object())
        return track;
    if (auto groups = value.find("groups"); groups != value.end() && groups->is_array()) {
        for (const json& group : *groups) {
            if (group.is_string())
                track.groups.push_back(group.get<std::string>());
        }
    }
    auto levels = value.find("levels");
    if (levels == value.end() || !levels->is_array()) {
        std::cout << "[Advancement] " << source << ": \"advancements\" has no \"levels\" array, ignoring\n";
        return track;
    }
    for (const json& element : *levels) {
        if (!element.is_object())
            continue;
        KRAdvancementLevel level;
        level.name = element.value("name", std::string());
        level.id = KRAdvancementCanonicalId(element.value("id", level.name));
        if (level.id.empty())
            continue;
        if (level.name.empty())
            level.name = level.id;
        level.score = scoreMember(element, "score", 0);
        level.rankUpScreen = element.value("rankUpScreen", std::string());
        track.levels.push_back(std::move(level));
    }
    std::stable_sort(track.levels.begin(), track.levels.end(),
                     [](const KRAdvancementLevel& a, const KRAdvancementLevel& b) { return a.score < b.score; });
    track.startingScore = scoreMember(value, "startingScore", track.levels.empty() ? 0 : track.levels.front().score);
    if (track.levels.empty())
        return track;
    std::cout << "[Advancement] " << source << ": " << track.levels.size() << " rank(s), starting score "
              << track.startingScore << " \xe2\x80\x94";
    for (const KRAdvancementLevel& level : track.levels)
        std::cout << ' ' << level.name << '(' << level.score << ')';
    std::cout << '\n';
    return track;
}

std::int32_t KRAdvancementTrack::indexForScore(std::int32_t score) const {
    if (levels.empty())
        return -1;
    std::int32_t index = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].score <= score)
            index = std::int32_t(i);
    }
    return index;
}

std::optional<KRAdvancementLevel> KRAdvancementTrack::levelForScore(std::int32_t score) const {
    const std::int32_t index = indexForScore(score);
    if (index < 0)
        return std::nullopt;
    return levels[std::size_t(index)];
}

std::optional<KRAdvancementLevel> KRAdvancementTrack::findLevel(const std::string& reference) const {
    if (reference.empty())
        return std::nullopt;
    const std::string canonical = KRAdvancementCanonicalId(reference);
    for (const KRAdvancementLevel& level : levels) {
        if (level.id == canonical)
            return level;
    }
    for (const KRAdvancementLevel& level : levels) {
        if (KRAdvancementCanonicalId(level.name) == canonical)
            return level;
    }
    return std::nullopt;
}

bool KRAdvancementTrack::servesMode(const std::string& mode) const {
    return krServesMode(mode, source, groups);
}

std::optional<KRAdvancementLevel> KRAdvancementTrack::resolveGate(const std::string& reference) const {
    if (reference.empty() || levels.empty())
        return std::nullopt;
    const auto dot = reference.rfind('.');
    if (dot == std::string::npos)
        return findLevel(reference);
    const std::string prefix = reference.substr(0, dot);
    const std::string rank = reference.substr(dot + 1);
    if (rank.empty())
        return findLevel(reference);
    const bool ours = prefix == source || KRAdvancementCanonicalId(prefix) == KRAdvancementCanonicalId(source) ||
                      std::find(groups.begin(), groups.end(), prefix) != groups.end();
    return ours ? findLevel(rank) : std::nullopt;
}

bool KRAdvancementTrack::isUnlocked(const std::string& reference, std::int32_t score) const {
    auto gate = resolveGate(reference);
    return !gate || score >= gate->score;
}
