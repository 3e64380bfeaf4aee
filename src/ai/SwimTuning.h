// How a possessed swimmer keeps its depth and speeds, and which clips it plays.
#pragma once
#include <string>

struct SwimTuning {
    float waterMinDepth = 1.0f;
    float swimHeightOffset = 0.0f;
    float cruiseSpeed = 1.0f;
    float sprintSpeed = 2.0f;
    std::string swimAnimation;
    std::string walkAnimation;
    std::string runAnimation;
    std::string restAnimation;
    std::string deathAnimation;
    bool wades = false;   // walks through water instead of swimming

    // The swim clip, else the walk clip.
    const std::string& cruiseClip() const { return swimAnimation.empty() ? walkAnimation : swimAnimation; }
    // Whether the clip is the burst clip (the run clip, else the cruise clip) and that differs
    // from the cruise clip (the swim clip, else the walk clip); never for an empty name.
    bool isBurstClip(const std::string& clip) const;
};
