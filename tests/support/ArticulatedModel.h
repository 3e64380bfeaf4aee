// A synthetic creature whose rig is known: a box torso (owner 0) with limbs of chained box
// segments hanging from it. Each segment turns about a known joint at the top of its box,
// around two axes with different rhythms, so every joint is pinned by the motion; the torso
// sways a little. Positions are in engine units (twice the legacy units of a model file).
#pragma once
#include "legacy/KRCarSkeleton.h"
#include "support/LegacyCarWriter.h"

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace krtest {

struct ArticulatedModel {
    struct Shape {
        int limbs = 4;              // 1 … 4, at the torso's corners
        int segmentsPerLimb = 2;
        int pointsPerBox = 8;       // the eight corners, then points inside the box
        int frames = 24;
        bool bridges = true;        // triangles joining each segment to its parent's box
    };

    static ArticulatedModel build(const Shape& shape);

    int ownerCount() const { return static_cast<int>(joints.size()); }
    // The model as a .CAR writer (one clip "WALK" with every frame, a one-row texture).
    LegacyCarWriter toCarWriter() const;
    // Every frame as one clip "WALK" (reads this model, which must outlive it).
    KRCarSkeleton::ClipSource walkClip() const;
    // What a skeleton is built from: this model's bind pose, owners and triangles with these clips.
    KRCarSkeleton::BuildInput skeletonInput(const KRCarSkeleton::ClipSource* clips, int clipCount, int maxFrames = 160) const;

    std::vector<glm::vec3> bind;                      // per vertex
    std::vector<std::int16_t> owners;                 // per vertex
    std::vector<std::uint32_t> triangles;             // three indices each
    std::vector<glm::vec3> joints;                    // per owner: its joint with its parent (torso: its centre)
    std::vector<int> parentOwner;                     // per owner, −1 for the torso
    std::vector<std::vector<glm::mat4>> transforms;   // per frame, per owner: bind pose to the frame
    std::vector<std::vector<glm::vec3>> frames;       // per frame, per vertex
};

} // namespace krtest
