#include "legacy/KRCarSkeleton.h"
#include "legacy/KRRigSpec.h"

#include "support/ArticulatedModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using krtest::ArticulatedModel;
using testing::ElementsAre;

namespace {

struct BoneSpec {
    int owner;
    int parent;
    glm::vec3 joint;
};

// A skeleton set up by hand: the bones with their joints, and each vertex's position and bone.
KRCarSkeleton handMade(const std::vector<BoneSpec>& bones, const std::vector<std::pair<glm::vec3, int>>& vertices)
{
    KRCarSkeleton skeleton;
    for (const BoneSpec& spec : bones) {
        KRCarSkeleton::Bone bone;
        bone.owner = spec.owner;
        bone.parent = spec.parent;
        bone.joint = spec.joint;
        skeleton.bones.push_back(bone);
    }
    skeleton.groupVertices.resize(bones.size());
    for (const auto& [position, bone] : vertices) {
        const int v = static_cast<int>(skeleton.bindPositions.size());
        skeleton.bindPositions.push_back(position);
        skeleton.vertexBone.push_back(bone);
        skeleton.owners.push_back(static_cast<std::int16_t>(bones[bone].owner));
        skeleton.groupVertices[bone].push_back(v);
    }
    skeleton.boneVertices = skeleton.groupVertices;
    return skeleton;
}

KRRigSpec::Bone blendEntry(int owner, float blend, float radius = 0.0f)
{
    KRRigSpec::Bone bone;
    bone.owner = owner;
    bone.blend = blend;
    bone.blendRadius = radius;
    return bone;
}

} // namespace

TEST(KRCarSkeletonSkin, WeightsFallSmoothlyFromTheJoint)
{
    // Bone 1 hangs from bone 0 at the origin and reaches along +x.
    const std::vector<BoneSpec> bones = {{10, -1, {}}, {11, 0, {0, 0, 0}}};
    const std::vector<std::pair<glm::vec3, int>> vertices = {
        {{-3, 0, 0}, 0}, {{-1, 0, 0}, 0},                                     // parent side
        {{0, 0, 0}, 1},  {{1, 0, 0}, 1}, {{2, 0, 0}, 1}, {{4, 0, 0}, 1},     // along the axis
        {{1, 10, 0}, 1}, {{1, -10, 0}, 1},                                   // 10 from the axis
    };
    struct Case {
        float radius;
        std::vector<int> partner;
        std::vector<float> weight;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {0.0f, {-1, 1, 0, 0, -1, -1, -1, -1}, {0, 0.25f, 0.5f, 0.25f, 0, 0, 0, 0}, {"smooth skin across 1 joints, 3 vertices blended"}},
        {20.0f, {-1, 1, 0, 0, -1, -1, 0, 0}, {0, 0.25f, 0.5f, 0.25f, 0, 0, 0.25f, 0.25f},
         {"smooth skin across 1 joints, 5 vertices blended",
          "owner 11 () keeps fewer than 3 rigid vertices; its transform is read back from the blended ones"}},
    };
    for (const Case& c : cases) {
        KRCarSkeleton skeleton = handMade(bones, vertices);
        KRRigSpec spec;
        spec.bones = {blendEntry(11, 2.0f, c.radius)};
        std::vector<std::string> notes;
        skeleton.computeSkin(spec, notes);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(skeleton.skinBone, c.partner) << c.radius;
        ASSERT_EQ(skeleton.skinWeight.size(), c.weight.size());
        for (std::size_t v = 0; v < c.weight.size(); ++v) {
            EXPECT_FLOAT_EQ(skeleton.skinWeight[v], c.weight[v]) << "radius " << c.radius << " vertex " << v;
        }
        EXPECT_EQ(skeleton.skinBone2, std::vector<int>(vertices.size(), -1));
        // The rigid core of bone 1: its vertices without a blend weight.
        ASSERT_EQ(skeleton.rigidCores.size(), 2u);
        EXPECT_EQ(skeleton.rigidCores[0], std::vector<int>{0});
        if (c.radius == 0.0f) {
            EXPECT_EQ(skeleton.rigidCores[1], (std::vector<int>{4, 5, 6, 7}));
            EXPECT_EQ(skeleton.rigidCore(1), (std::vector<int>{4, 5, 6, 7}));
        } else {
            EXPECT_EQ(skeleton.rigidCores[1], (std::vector<int>{4, 5}));
            EXPECT_EQ(skeleton.rigidCore(1), skeleton.groupVertices[1]);   // two left: the whole group serves
        }
    }
}

TEST(KRCarSkeletonSkin, TwoJointsShareAVertexAndTheSumIsCapped)
{
    // Bones 1 and 2 both have their joint at the origin; bone 0 has three vertices near it.
    const std::vector<BoneSpec> bones = {{10, -1, {}}, {11, 0, {0, 0, 0}}, {12, 1, {0, 0, 0}}};
    const std::vector<std::pair<glm::vec3, int>> vertices = {
        {{-1, 0, 0}, 0}, {{-1, 0.5f, 0}, 0}, {{-1, -0.5f, 0}, 0}, {{0, 0, 0}, 1}, {{3, 0, 0}, 2}, {{4, 0, 0}, 2},
    };
    KRCarSkeleton skeleton = handMade(bones, vertices);
    KRRigSpec spec;
    KRRigSpec::Bone hip;
    hip.owner = 10;
    hip.name = "hip";
    spec.bones = {hip, blendEntry(11, 2.0f), blendEntry(12, 2.0f), blendEntry(10, 1.0f)};
    const std::vector<std::string> notes = skeleton.applyRig(spec);
    EXPECT_THAT(notes, ElementsAre("owner 10: blend needs a bone with a parent; skipped",
                                   "smooth skin across 2 joints, 4 vertices blended",
                                   "owner 10 (hip) keeps fewer than 3 rigid vertices; its transform is read back from the blended ones"));
    // The vertex at both joints: 0.5 from each, scaled to 0.75 together.
    EXPECT_EQ(skeleton.skinBone[3], 0);
    EXPECT_EQ(skeleton.skinBone2[3], 2);
    EXPECT_FLOAT_EQ(skeleton.skinWeight[3], 0.375f);
    EXPECT_FLOAT_EQ(skeleton.skinWeight2[3], 0.375f);
    // A parent-side vertex one unit back: a quarter from each joint, under the cap.
    EXPECT_EQ(skeleton.skinBone[0], 1);
    EXPECT_EQ(skeleton.skinBone2[0], 2);
    EXPECT_FLOAT_EQ(skeleton.skinWeight[0], 0.25f);
    EXPECT_FLOAT_EQ(skeleton.skinWeight2[0], 0.25f);
    EXPECT_TRUE(skeleton.rigidCores[0].empty());
    EXPECT_EQ(skeleton.boneNamed("hip"), 0);
}

TEST(KRCarSkeletonSkin, NoBlendedJointStoresNothing)
{
    KRCarSkeleton skeleton = handMade({{10, -1, {}}, {11, 0, {0, 0, 0}}}, {{{-1, 0, 0}, 0}, {{1, 0, 0}, 1}});
    KRRigSpec spec;
    spec.bones = {blendEntry(11, 0.0f), blendEntry(99, 2.0f)};
    KRRigSpec::Bone welded = blendEntry(11, 2.0f);
    welded.weldTo = 10;
    spec.bones.push_back(welded);   // a weld entry never blends
    std::vector<std::string> notes;
    skeleton.computeSkin(spec, notes);
    EXPECT_THAT(notes, ElementsAre("owner 99: blend needs a bone with a parent; skipped"));
    EXPECT_TRUE(skeleton.skinBone.empty() && skeleton.skinWeight.empty() && skeleton.rigidCores.empty());
}

TEST(KRCarSkeletonRig, OverridesNamesJointsAndWelds)
{
    ArticulatedModel model = ArticulatedModel::build([] {
        ArticulatedModel::Shape shape;
        shape.limbs = 2;
        shape.segmentsPerLimb = 1;
        return shape;
    }());
    // Owner 7: two vertices beside the second limb, too few for a bone.
    for (auto& frame : model.frames) {
        frame.insert(frame.end(), 2, frame.back());
    }
    model.bind.insert(model.bind.end(), 2, model.bind.back());
    model.owners.insert(model.owners.end(), 2, 7);
    const KRCarSkeleton::ClipSource clip = model.walkClip();
    const KRCarSkeleton::BuildInput input = model.skeletonInput(&clip, 1);
    auto skeleton = KRCarSkeleton::build(input);
    ASSERT_NE(skeleton, nullptr);
    const int legL = skeleton->boneForOwner(1), legR = skeleton->boneForOwner(2), torso = skeleton->boneForOwner(0);
    const int stray = static_cast<int>(model.bind.size()) - 1;
    ASSERT_EQ(skeleton->boneForVertex(stray), legR);

    KRRigSpec spec;
    spec.vertexCount = static_cast<int>(model.bind.size());
    spec.hasForward = true;
    spec.forward = {0, 0, 1};
    spec.frontLeg = false;
    KRRigSpec::Bone named;
    named.owner = 1;
    named.name = "legL";
    named.hasJoint = true;
    named.joint = {1, 2, 3};
    KRRigSpec::Bone root;
    root.owner = 0;
    root.name = "torso";
    root.hasJoint = true;
    root.joint = {5, 5, 5};
    KRRigSpec::Bone missing;
    missing.owner = 9;
    missing.name = "tail";
    auto weld = [](int owner, int target) {
        KRRigSpec::Bone bone;
        bone.owner = owner;
        bone.weldTo = target;
        return bone;
    };
    spec.bones = {named, root, missing, weld(1, 0), weld(7, 42), weld(7, 1), weld(9, 1)};
    const std::vector<std::string> notes = skeleton->applyRig(spec);
    EXPECT_THAT(notes, ElementsAre("facing set from the rig", "leading leg set from the rig: right",
                                   "owner 1 (legL) joint (8.0, 35.0, 15.0) -> (1.0, 2.0, 3.0)",
                                   "owner 9 (tail) is not a bone in this model; skipped", "owner 1 is a posed bone; weld refused",
                                   "owner 7: weld target 42 is not a bone", "owner 7 welded to 1 (2 vertices moved)",
                                   "owner 9 already merged into 1 (the mesh was subdivided with the weld)"));
    EXPECT_EQ(skeleton->boneName(legL), "legL");
    EXPECT_EQ(skeleton->boneName(torso), "torso");
    EXPECT_EQ(skeleton->boneNamed("legL"), legL);
    EXPECT_EQ(skeleton->bones[legL].joint, glm::vec3(1, 2, 3));
    EXPECT_EQ(skeleton->bones[torso].joint, glm::vec3(0.0f));   // a root's joint is not replaced
    EXPECT_TRUE(skeleton->hasFacing && skeleton->hasFrontLeg);
    EXPECT_FALSE(skeleton->frontLegLeft);
    EXPECT_EQ(skeleton->boneForVertex(stray), legL);
    EXPECT_EQ(skeleton->boneVertices[legL].back(), stray);
    EXPECT_EQ(skeleton->boneVertices[legR].size(), skeleton->groupVertices[legR].size());
    EXPECT_TRUE(skeleton->skinBone.empty());

    // Written for another mesh: refused whole, names stay empty.
    auto fresh = KRCarSkeleton::build(input);
    spec.vertexCount = 12;
    EXPECT_THAT(fresh->applyRig(spec),
                ElementsAre("written for 12 vertices, this model has " + std::to_string(model.bind.size()) + "; refused whole"));
    EXPECT_EQ(fresh->names, std::vector<std::string>(fresh->bones.size()));
    EXPECT_FALSE(fresh->hasFacing);
    spec.vertexCount = 0;
    EXPECT_EQ(fresh->applyRig(spec).size(), notes.size());
}
