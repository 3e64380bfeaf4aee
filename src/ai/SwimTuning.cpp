#include "ai/SwimTuning.h"

bool SwimTuning::isBurstClip(const std::string& clip) const
{
    if (clip.empty()) {
        return false;
    }
    const std::string& cruise = cruiseClip();
    const std::string& burst = runAnimation.empty() ? cruise : runAnimation;
    return clip == burst && burst != cruise;
}
