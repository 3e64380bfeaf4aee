#include "player/core/KRLocomotionClipSynthesizer.h"

#include "legacy/KRAnimation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHeldFrames = 2;
constexpr int kHeldKps = 10;

// The bind pose read through the clip source, or empty when it cannot be posed.
std::vector<glm::vec3> bindPose(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind, std::string& error)
{
    if (skeleton.bones.size() < 2 || skeleton.vertexCount() < 1) {
        error = "the skeleton has fewer than two bones";
        return {};
    }
    if (bind.frameCount < 1 || !bind.vertexAt) {
        error = "no bind pose";
        return {};
    }
    std::vector<glm::vec3> pose(static_cast<std::size_t>(skeleton.vertexCount()));
    for (std::size_t v = 0; v < pose.size(); ++v) {
        pose[v] = bind.vertexAt(0, static_cast<int>(v));
    }
    return pose;
}

KRLocomotionClipSynthesizer::ClipSet heldSet(const std::vector<glm::vec3>& pose, const KRLocomotionRecipe& recipe)
{
    KRLocomotionClipSynthesizer::ClipSet set;
    const auto held = KRLocomotionClipSynthesizer::heldPose(pose, kHeldFrames, kHeldKps);
    for (const auto& [clip, name] : KRLocomotionClipSynthesizer::ClipSet::fixedSlots()) {
        if (!(recipe.*name).empty()) {
            set.*clip = held;
        }
    }
    if (!recipe.reload.empty()) {
        set.reload = held;
    }
    return set;
}

// Centroid of a bone's own vertices in a pose.
glm::vec3 boneCentre(const KRCarSkeleton& skeleton, int bone, const std::vector<glm::vec3>& pose)
{
    glm::vec3 sum(0.0f);
    for (int v : skeleton.groupVertices[bone]) {
        sum += pose[v];
    }
    return sum / static_cast<float>(std::max<std::size_t>(skeleton.groupVertices[bone].size(), 1));
}

} // namespace

const std::array<KRLocomotionClipSynthesizer::ClipSet::Slot, 16>& KRLocomotionClipSynthesizer::ClipSet::fixedSlots()
{
    using C = ClipSet;
    using R = KRLocomotionRecipe;
    static const std::array<Slot, 16> slots = {{{&C::idle, &R::idle},
                                                 {&C::walk, &R::walk},
                                                 {&C::run, &R::run},
                                                 {&C::crouchWalk, &R::crouchWalk},
                                                 {&C::walkBack, &R::walkBack},
                                                 {&C::strafeLeft, &R::strafeLeft},
                                                 {&C::strafeRight, &R::strafeRight},
                                                 {&C::limpWalk, &R::limpWalk},
                                                 {&C::limpWalkHold, &R::limpWalkHold},
                                                 {&C::flinchHead, &R::flinchHead},
                                                 {&C::flinchTorso, &R::flinchTorso},
                                                 {&C::flinchArmLeft, &R::flinchArmLeft},
                                                 {&C::flinchArmRight, &R::flinchArmRight},
                                                 {&C::flinchLegLeft, &R::flinchLegLeft},
                                                 {&C::flinchLegRight, &R::flinchLegRight},
                                                 {&C::flinchMaul, &R::flinchMaul}}};
    return slots;
}

std::vector<const std::vector<KRLocomotionClipSynthesizer::ClipSet::Named>*> KRLocomotionClipSynthesizer::ClipSet::laterLists() const
{
    return {&reloads, &fidgets, &ducks, &deaths, &rises, &jumps};
}

void KRLocomotionClipSynthesizer::appendFrame(const std::vector<glm::vec3>& pose, std::vector<std::int16_t>& data)
{
    for (const glm::vec3& p : pose) {
        for (int axis = 0; axis < 3; ++axis) {
            data.push_back(KRAnimation::frameComponent(p[axis]));
        }
    }
}

KRLocomotionClipSynthesizer::Clip KRLocomotionClipSynthesizer::heldPose(const std::vector<glm::vec3>& pose, int frames, int kps)
{
    Clip clip;
    clip.frames = frames;
    clip.kps = kps;
    clip.durationMs = kps > 0 ? frames * 1000 / kps : 0;
    for (int f = 0; f < frames; ++f) {
        appendFrame(pose, clip.data);
    }
    return clip;
}

std::optional<KRLocomotionClipSynthesizer::SynthesisResult>
KRLocomotionClipSynthesizer::synthesize(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind,
                                        const KRLocomotionRecipe& recipe, std::string& error)
{
    const std::vector<glm::vec3> pose = bindPose(skeleton, bind, error);
    if (pose.empty()) {
        return std::nullopt;
    }
    SynthesisResult result;
    result.clips = heldSet(pose, recipe);
    return result;
}

std::optional<KRLocomotionClipSynthesizer::GripResult>
KRLocomotionClipSynthesizer::synthesizeGrip(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind,
                                            const KRLocomotionRecipe& recipe, const KRGripSpec&, std::string& error)
{
    const std::vector<glm::vec3> pose = bindPose(skeleton, bind, error);
    if (pose.empty()) {
        return std::nullopt;
    }
    GripResult result;
    result.clips = heldSet(pose, recipe);
    const Clip held = heldPose(pose, kHeldFrames, kHeldKps);
    result.draw = result.holster = result.unsling = result.sling = held;
    return result;
}

std::optional<KRLocomotionClipSynthesizer::HandAnchors>
KRLocomotionClipSynthesizer::handAnchors(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind, std::string& error)
{
    const std::vector<glm::vec3> pose = bindPose(skeleton, bind, error);
    if (pose.empty()) {
        return std::nullopt;
    }
    // The hands are taken as the outermost bones to either side of the body.
    HandAnchors anchors;
    for (int b : skeleton.boneOrder) {
        const glm::vec3 centre = boneCentre(skeleton, b, pose);
        if (anchors.bones[0] < 0 || centre.x < anchors.points[0].x) {
            anchors.bones[0] = b;
            anchors.points[0] = centre;
        }
        if (anchors.bones[1] < 0 || centre.x > anchors.points[1].x) {
            anchors.bones[1] = b;
            anchors.points[1] = centre;
        }
    }
    if (anchors.bones[0] == anchors.bones[1]) {
        error = "no bones on either side of the body";
        return std::nullopt;
    }
    return anchors;
}

std::optional<KRLocomotionClipSynthesizer::SpineLayout>
KRLocomotionClipSynthesizer::spineLayout(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& bind, std::string& error)
{
    const std::vector<glm::vec3> pose = bindPose(skeleton, bind, error);
    if (pose.empty()) {
        return std::nullopt;
    }
    // The chain climbs from the root through the highest child at each step.
    SpineLayout layout;
    for (int bone = skeleton.root; bone >= 0;) {
        layout.chain.push_back(bone);
        int next = -1;
        for (std::size_t c = 0; c < skeleton.bones.size(); ++c) {
            if (skeleton.bones[c].parent == bone &&
                (next < 0 || boneCentre(skeleton, static_cast<int>(c), pose).y > boneCentre(skeleton, next, pose).y)) {
                next = static_cast<int>(c);
            }
        }
        bone = next;
    }
    layout.chestBone = layout.chain.back();
    return layout;
}
