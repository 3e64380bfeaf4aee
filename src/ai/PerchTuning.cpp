#include "ai/PerchTuning.h"

#include "config/core/KRConfigSection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace locomotion {
namespace {

void appendDroppedClip(std::string& list, const std::string& name)
{
    if (!list.empty()) list += ", ";
    list += name;
}

IdleGroup idleGroupOf(const KRConfigSection& entry)
{
    IdleGroup group;
    for (const nlohmann::json& clip : *entry.get("anims")) {
        if (clip.is_string() && !clip.get<std::string>().empty()) group.anims.push_back(clip.get<std::string>());
    }
    entry.read("startChance", group.startChance, 0.0f, 1.0f);
    entry.read("endChance", group.endChance, 0.0f, 1.0f);
    if (group.endChance <= 0.0f) group.endChance = 0.05f;
    entry.read("instantRepeat", group.instantRepeat);
    entry.read("randomStarting", group.randomStarting);
    entry.read("randomEnding", group.randomEnding);
    return group;
}

// The idle groups of one surface: the groups key when it holds an array, else the legacy list of
// single clips sharing the idle chance.
std::vector<IdleGroup> idleGroupsOf(const nlohmann::json& record, const char* groupsKey, const char* legacyKey,
                                    float idleChance)
{
    std::vector<IdleGroup> groups;
    if (const auto it = record.find(groupsKey); it != record.end() && it->is_array()) {
        for (std::size_t i = 0; i < it->size(); ++i) {
            const nlohmann::json& element = (*it)[i];
            if (!element.is_object() || !element.contains("anims") || !element["anims"].is_array()) continue;
            IdleGroup group = idleGroupOf(KRConfigSection(element, std::string(groupsKey) + "[" + std::to_string(i) + "]"));
            if (!group.anims.empty()) groups.push_back(std::move(group));
        }
        return groups;
    }
    if (const auto it = record.find(legacyKey); it != record.end() && it->is_array()) {
        for (const nlohmann::json& clip : *it) {
            if (!clip.is_string() || clip.get<std::string>().empty()) continue;
            IdleGroup group;
            group.anims.push_back(clip.get<std::string>());
            group.instantRepeat = true;
            groups.push_back(std::move(group));
        }
        for (IdleGroup& group : groups) {
            group.startChance = krClamp(idleChance, 0.0f, 1.0f) / static_cast<float>(groups.size());
        }
    }
    return groups;
}

void dropMissingGroups(std::vector<IdleGroup>& groups, const PerchTuning::ClipTest& modelHasClip, std::string& dropped)
{
    std::erase_if(groups, [&](const IdleGroup& group) {
        bool missing = false;
        for (const std::string& clip : group.anims) {
            if (!modelHasClip(clip)) {
                appendDroppedClip(dropped, clip);
                missing = true;
            }
        }
        return missing;
    });
}

} // namespace

PerchTuning PerchTuning::fromArgs(const nlohmann::json& record)
{
    PerchTuning tuning;
    if (!record.is_object()) return tuning;
    if (const std::optional<KRConfigSection> clips = KRConfigSection::find(record, "animations", "animations")) {
        clips->read("TAKEOFF", tuning.takeoffAnim);
        clips->read("LAND", tuning.landAnim);
        clips->read("WALK", tuning.walkAnim);
        clips->read("SWIM", tuning.swimAnim);
        clips->read("SHAKE_LAND", tuning.shakeLandAnim);
        clips->read("SHAKE_WATER", tuning.shakeWaterAnim);
    }
    if (const std::optional<KRConfigSection> perch = KRConfigSection::find(record, "perch", "perch")) {
        for (auto [key, field] : std::initializer_list<std::pair<const char*, float*>>{
                 {"landSpeed", &tuning.landSpeed}, {"takeoffSpeed", &tuning.takeoffSpeed},
                 {"walkSpeed", &tuning.walkSpeed}, {"swimSpeed", &tuning.swimSpeed},
                 {"flareHeight", &tuning.flareHeight}, {"touchdownHeight", &tuning.touchdownHeight},
                 {"scareRadius", &tuning.scareRadius}, {"wanderRadius", &tuning.wanderRadius},
                 {"minWaterDepth", &tuning.minWaterDepth}, {"floatDepth", &tuning.floatDepth},
                 {"climbOutRate", &tuning.climbOutRate}, {"afraidSecondsMin", &tuning.afraidSecondsMin},
                 {"afraidSecondsMax", &tuning.afraidSecondsMax}, {"spookChance", &tuning.spookChance},
                 {"idleChance", &tuning.idleChance}}) {
            perch->read(key, *field);
        }
        perch->read("shakeAfterCycles", tuning.shakeAfterCycles);
        perch->read("landsOnGround", tuning.landsOnGround);
        perch->read("landsOnWater", tuning.landsOnWater);
    }
    tuning.landedIdleGroups = idleGroupsOf(record, "landedIdleGroups", "landedIdleAnims", tuning.idleChance);
    tuning.waterIdleGroups = idleGroupsOf(record, "waterIdleGroups", "waterIdleAnims", tuning.idleChance);
    tuning.applyLimits();
    return tuning;
}

void PerchTuning::applyLimits()
{
    if (afraidSecondsMin > afraidSecondsMax) std::swap(afraidSecondsMin, afraidSecondsMax);
    afraidSecondsMin = std::max(afraidSecondsMin, 0.0f);
    touchdownHeight = std::max(touchdownHeight, 0.0f);
    flareHeight = std::max(flareHeight, touchdownHeight + 1.0f);
    spookChance = krClamp(spookChance, 0.0f, 1.0f);
    idleChance = krClamp(idleChance, 0.0f, 1.0f);
    if (shakeAfterCycles < 2) shakeAfterCycles = 1;
    floatDepth = std::max(floatDepth, 0.0f);
    climbOutRate = std::max(climbOutRate, 1.0f);
    for (float* speed : {&landSpeed, &takeoffSpeed, &walkSpeed, &swimSpeed}) *speed = std::max(*speed, 0.0f);
}

std::string PerchTuning::resolve(const ClipTest& modelHasClip)
{
    std::string dropped;
    if (!modelHasClip || (takeoffAnim.empty() && landAnim.empty())) return dropped;
    for (std::string* clip : {&takeoffAnim, &landAnim, &walkAnim, &swimAnim, &shakeLandAnim, &shakeWaterAnim}) {
        if (!clip->empty() && !modelHasClip(*clip)) {
            appendDroppedClip(dropped, *clip);
            clip->clear();
        }
    }
    dropMissingGroups(landedIdleGroups, modelHasClip, dropped);
    dropMissingGroups(waterIdleGroups, modelHasClip, dropped);
    return dropped;
}

bool PerchTuning::enabled() const
{
    return !takeoffAnim.empty() && !landAnim.empty() && (canLandOn(PerchSurface::Ground) || canLandOn(PerchSurface::Water));
}

bool PerchTuning::canLandOn(PerchSurface surface) const
{
    const bool allowed = surface == PerchSurface::Water ? landsOnWater : landsOnGround;
    return allowed && (!moveClip(surface).empty() || !groupsOf(surface).empty());
}

const std::string& PerchTuning::moveClip(PerchSurface surface) const
{
    return surface == PerchSurface::Water ? swimAnim : walkAnim;
}

const std::string& PerchTuning::shakeClip(PerchSurface surface) const
{
    return surface == PerchSurface::Water ? shakeWaterAnim : shakeLandAnim;
}

const std::vector<IdleGroup>& PerchTuning::groupsOf(PerchSurface surface) const
{
    return surface == PerchSurface::Water ? waterIdleGroups : landedIdleGroups;
}

bool PerchTuning::startIdle(PerchSurface surface, IdlePlayback& playback, const UniformDraw& uniform, bool force) const
{
    playback.group = -1;
    const std::vector<IdleGroup>& groups = groupsOf(surface);
    if (groups.empty()) return false;
    std::vector<int> eligible;
    for (int i = 0; i < static_cast<int>(groups.size()); ++i) {
        const bool barred = i == playback.previous && groups.size() > 1 && !groups[i].instantRepeat;
        if (!barred) eligible.push_back(i);
    }
    int chosen = -1;
    for (int i : eligible) {
        if (uniform() < groups[i].startChance) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0 && force && !eligible.empty()) {
        float sum = 0.0f;
        for (int i : eligible) sum += std::max(groups[i].startChance, 0.001f);
        float r = sum * uniform();
        chosen = static_cast<int>(groups.size()) - 1;
        for (int i : eligible) {
            r -= std::max(groups[i].startChance, 0.001f);
            if (r <= 0.0f) {
                chosen = i;
                break;
            }
        }
    }
    if (chosen < 0) return false;
    const IdleGroup& group = groups[chosen];
    const int count = static_cast<int>(group.anims.size());
    playback.group = chosen;
    playback.clip = group.randomStarting ? std::min(count - 1, static_cast<int>(uniform() * static_cast<float>(count))) : 0;
    return true;
}

std::string PerchTuning::idleClip(PerchSurface surface, const IdlePlayback& playback) const
{
    const std::vector<IdleGroup>& groups = groupsOf(surface);
    if (playback.group < 0 || playback.group >= static_cast<int>(groups.size())) return {};
    const std::vector<std::string>& clips = groups[playback.group].anims;
    if (playback.clip < 0 || playback.clip >= static_cast<int>(clips.size())) return {};
    return clips[playback.clip];
}

} // namespace locomotion
