// The recipe of an avatar's synthesised locomotion clips: which clips to make and their names.
#pragma once
#include <string>
#include <vector>

// A weapon grip under which the whole clip set is made again.
struct KRGripSpec {
    std::string name;
    std::string drawClip;      // a file clip to use as the draw clip, if the model has it
    std::string holsterClip;   // likewise for holstering

    bool operator==(const KRGripSpec&) const = default;
};

struct KRLocomotionRecipe {
    bool enabled = false;
    // The fixed clip slots, each the name its clip is stored under (empty: not made).
    std::string idle, walk, run, crouchWalk, walkBack, strafeLeft, strafeRight, limpWalk, limpWalkHold;
    std::string flinchHead, flinchTorso, flinchArmLeft, flinchArmRight, flinchLegLeft, flinchLegRight, flinchMaul;
    std::string reload;
    std::string draw, holster, unsling, sling;
    std::vector<KRGripSpec> grips;

    bool operator==(const KRLocomotionRecipe&) const = default;
};

class KRGripClips {
public:
    // The clip name, "~" and the grip name; the clip name alone for an empty grip name.
    static std::string name(const std::string& clipName, const std::string& gripName)
    {
        return gripName.empty() ? clipName : clipName + "~" + gripName;
    }
};
