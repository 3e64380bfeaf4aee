// Turns a legacy avatar model (its skeleton and bind pose) into a set of vertex-animation
// clips in the model's own format, named by a locomotion recipe. This first version poses
// every clip from the bind pose as it stands; the posed gaits come with the biped rig.
#pragma once
#include "legacy/KRCarSkeleton.h"
#include "player/core/KRLocomotionRecipe.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class KRLocomotionClipSynthesizer {
public:
    struct Clip {
        std::vector<std::int16_t> data;   // frame-major, x y z per vertex, 8 × the position
        int frames = 0;
        int kps = 0;
        int durationMs = 0;               // frames × 1000 ÷ kps
        float speed = 0.0f;               // ground speed of a gait, model units per second
    };

    struct ClipSet {
        struct Named {
            std::string name;
            Clip clip;
        };
        Clip idle, walk, run, crouchWalk, walkBack, strafeLeft, strafeRight, limpWalk, limpWalkHold;
        Clip flinchHead, flinchTorso, flinchArmLeft, flinchArmRight, flinchLegLeft, flinchLegRight, flinchMaul;
        std::vector<Named> flinches;
        Clip reload;
        std::vector<Named> reloads, fidgets, deaths, rises, jumps, ducks;

        using Slot = std::pair<Clip ClipSet::*, std::string KRLocomotionRecipe::*>;
        // The sixteen fixed slots paired with the recipe's names for them, in slot order.
        static const std::array<Slot, 16>& fixedSlots();
        // The named lists after "flinches", in the order they are registered.
        std::vector<const std::vector<Named>*> laterLists() const;
    };

    struct SynthesisResult {
        ClipSet clips;
        float groundShift = 0.0f;   // the ready stance's drop of the body (negative downwards)
        int chestBone = -1, neckBone = -1;
        std::array<int, 2> upperArmBones{-1, -1};
    };

    struct GripResult {
        ClipSet clips;
        Clip draw, holster, unsling, sling;
        std::array<float, 2> reachShort{0.0f, 0.0f};   // trigger and support hand, in arm lengths
    };

    // Where the hands hold a weapon: the bone and bind-pose point of each hand (0 right, 1 left).
    struct HandAnchors {
        std::array<int, 2> bones{-1, -1};
        std::array<glm::vec3, 2> points{glm::vec3(0.0f), glm::vec3(0.0f)};
    };

    // The chain of bones from the root that twists the upper body.
    struct SpineLayout {
        std::vector<int> chain;
        int chestBone = -1;
    };

    static std::optional<SynthesisResult> synthesize(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind,
                                                     const KRLocomotionRecipe& recipe, std::string& error);
    static std::optional<GripResult> synthesizeGrip(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind,
                                                    const KRLocomotionRecipe& recipe, const KRGripSpec& grip, std::string& error);
    static std::optional<HandAnchors> handAnchors(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind,
                                                  std::string& error);
    static std::optional<SpineLayout> spineLayout(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind,
                                                  std::string& error);
    // A clip holding one pose for a number of frames.
    static Clip heldPose(const std::vector<glm::vec3>& pose, int frames, int kps);
    // Packs positions as 16-bit components (8 × value, rounded half away from zero, clamped).
    static void appendFrame(const std::vector<glm::vec3>& pose, std::vector<std::int16_t>& data);
};
