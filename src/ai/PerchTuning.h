// How a flyer lands, perches on ground or water, idles there and takes off again, read from its
// creature record and checked against its model's clips.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace locomotion {

// Clips played in order as one idle while perched.
struct IdleGroup {
    std::vector<std::string> anims;
    float startChance = 0.1f;     // chance per try that the group starts
    float endChance = 1.0f;       // chance that the group ends where it may end
    bool instantRepeat = false;   // may start again right after it ended
    bool randomStarting = false;  // starts at a random clip of the group
    bool randomEnding = false;    // may end after any clip, not only after its last

    bool operator==(const IdleGroup&) const = default;
};

enum class PerchSurface { Ground = 0, Water = 1 };

// Which idle group plays, kept by the user of the tuning.
struct IdlePlayback {
    int group = -1;      // -1 none
    int clip = 0;        // index in the group
    int previous = -1;   // the group that played last, -1 none
};

struct PerchTuning {
    std::string takeoffAnim;
    std::string landAnim;
    std::string walkAnim;
    std::string swimAnim;
    std::string shakeLandAnim;
    std::string shakeWaterAnim;
    std::vector<IdleGroup> landedIdleGroups;
    std::vector<IdleGroup> waterIdleGroups;
    float landSpeed = 0.2f;
    float takeoffSpeed = 2.0f;
    float walkSpeed = 0.05f;
    float swimSpeed = 0.15f;
    float flareHeight = 14.75f;       // above the surface: the landing flare starts, the takeoff ends
    float touchdownHeight = 0.9375f;  // above the rest height: touched down
    float scareRadius = 65.625f;      // a player this close flushes the perched flyer
    float wanderRadius = 28.5f;
    float minWaterDepth = 1.25f;      // deeper water is a water perch
    float floatDepth = 40.0f;         // in sixteenths of the body scale
    float climbOutRate = 10.416667f;  // largest climb per second after a takeoff
    float afraidSecondsMin = 50.0f;
    float afraidSecondsMax = 58.0f;
    float spookChance = 0.041667f;    // chance that starting an idle flushes the flyer
    float idleChance = 0.1328125f;    // total idle chance of the legacy idle lists
    int shakeAfterCycles = 8;
    bool landsOnGround = true;
    bool landsOnWater = true;

    using ClipTest = std::function<bool(const std::string&)>;
    using UniformDraw = std::function<float()>;

    // The tuning of a creature record ("animations", "perch" and the idle lists), with its limits
    // applied. A present key of the wrong type raises KRConfigTypeError naming its path.
    static PerchTuning fromArgs(const nlohmann::json& record);
    // Drops every clip, and every idle group with a clip, that the model lacks; returns the
    // dropped names joined with ", " (empty when none, or without a test or landing clips).
    std::string resolve(const ClipTest& modelHasClip);
    // Takeoff and landing clips set and at least one surface to perch on.
    bool enabled() const;
    // The surface is allowed and has a clip to move or idle with there.
    bool canLandOn(PerchSurface surface) const;
    // Swimming on water, walking on ground.
    const std::string& moveClip(PerchSurface surface) const;
    const std::string& shakeClip(PerchSurface surface) const;
    const std::vector<IdleGroup>& groupsOf(PerchSurface surface) const;
    // Tries to start an idle group of the surface's list (with `force`, one always starts).
    bool startIdle(PerchSurface surface, IdlePlayback& playback, const UniformDraw& uniform, bool force) const;
    // The clip the playback shows; empty when no group plays or the index is out of range.
    std::string idleClip(PerchSurface surface, const IdlePlayback& playback) const;

    bool operator==(const PerchTuning&) const = default;

private:
    void applyLimits();
};

} // namespace locomotion
