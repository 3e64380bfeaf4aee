// Synthesises a model's stance clips from its standing pose: crouching down and standing up,
// crouched versions of other clips, and jumps. This first version lowers the body by scaling
// it toward the ground; the posed legs come with the biped rig.
#pragma once
#include "legacy/KRCarSkeleton.h"
#include "player/core/KRStanceClipRecipe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRStanceClipSynthesizer {
public:
    struct Result {
        std::vector<std::int16_t> crouch;   // frames × vertices × 3
        std::vector<std::int16_t> stand;    // the crouch played backwards
        int frames = 0;
        int kps = 0;
        int durationMs = 0;
    };

    static std::optional<Result> synthesize(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& base, int baseFrame,
                                            const KRStanceClipSpec& spec, std::string& error);
    // The source clip replayed in the full crouch (same frame count as the source).
    static std::optional<std::vector<std::int16_t>> synthesizeCrouched(const KRCarSkeleton& skeleton,
                                                                       const KRCarSkeleton::ClipSource& base, int baseFrame,
                                                                       const KRStanceClipSpec& spec,
                                                                       const KRCarSkeleton::ClipSource& source, std::string& error);
    // A jump of jump.frames frames; kps receives the frame rate (0 without a duration).
    static std::optional<std::vector<std::int16_t>> synthesizeJump(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& base,
                                                                   int baseFrame, const KRJumpClipSpec& jump, int& kps, std::string& error);
};
