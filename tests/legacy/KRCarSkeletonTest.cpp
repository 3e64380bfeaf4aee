#include "legacy/KRCarSkeleton.h"
#include "legacy/KRRigSpec.h"

#include "support/ArticulatedModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

using krtest::ArticulatedModel;

namespace {

// The frames of a model as one clip, counting the positions asked for.
struct Clip {
    std::shared_ptr<std::atomic<long>> reads = std::make_shared<std::atomic<long>>(0);
    KRCarSkeleton::ClipSource source;

    Clip(const std::vector<std::vector<glm::vec3>>& frames, const char* name = "WALK")
    {
        source.name = name;
        source.frameCount = static_cast<int>(frames.size());
        source.vertexAt = [&frames, counter = reads](int frame, int vertex) {
            ++*counter;
            return frames[frame][vertex];
        };
    }
};

std::unique_ptr<KRCarSkeleton> buildFrom(const ArticulatedModel& model, const KRCarSkeleton::ClipSource* clips, int clipCount,
                                         int maxFrames = 160)
{
    return KRCarSkeleton::build(model.skeletonInput(clips, clipCount, maxFrames));
}

ArticulatedModel::Shape shape(int limbs, int segments, bool bridges = true, int frames = 24)
{
    ArticulatedModel::Shape s;
    s.limbs = limbs;
    s.segmentsPerLimb = segments;
    s.bridges = bridges;
    s.frames = frames;
    return s;
}

} // namespace

TEST(KRCarSkeleton, RecoversTheJointsOfAnArticulatedModel)
{
    // With bridges every segment shares an edge with its parent; without, the parts only come
    // together through the nearest groups.
    for (const bool bridges : {true, false}) {
        SCOPED_TRACE(bridges ? "joined by edges" : "separate boxes");
        const ArticulatedModel model = ArticulatedModel::build(shape(4, 3, bridges));
        const Clip clip(model.frames);
        const auto skeleton = buildFrom(model, &clip.source, 1);
        ASSERT_NE(skeleton, nullptr);
        ASSERT_EQ(skeleton->bones.size(), 13u);
        EXPECT_EQ(skeleton->root, skeleton->boneForOwner(0));
        EXPECT_EQ(skeleton->boneOrder.size(), 13u);
        EXPECT_EQ(skeleton->boneOrder.front(), skeleton->root);
        for (int owner = 1; owner < model.ownerCount(); ++owner) {
            const int bone = skeleton->boneForOwner(owner);
            ASSERT_GE(bone, 0) << owner;
            const KRCarSkeleton::Bone& b = skeleton->bones[bone];
            EXPECT_EQ(b.parent, skeleton->boneForOwner(model.parentOwner[owner])) << owner;
            EXPECT_LT(glm::distance(b.joint, model.joints[owner]), 0.05f) << owner;
            EXPECT_LT(b.residual, 0.01f) << owner;
            EXPECT_GT(b.conditioning, 0.1f) << owner;
            EXPECT_FALSE(b.guessed) << owner;
        }
        for (std::size_t v = 0; v < model.bind.size(); ++v) {
            ASSERT_EQ(skeleton->boneForVertex(static_cast<int>(v)), skeleton->boneForOwner(model.owners[v])) << v;
        }
        EXPECT_EQ(skeleton->bindPositions, model.bind);

        // In any frame the bone transforms are the motions the model was made with.
        std::vector<glm::mat4> matrices;
        std::vector<glm::vec3> joints;
        ASSERT_TRUE(skeleton->sampleBoneTransforms(clip.source, 7, matrices));
        ASSERT_TRUE(skeleton->resolveJoints(clip.source, 7, joints));
        for (int owner = 0; owner < model.ownerCount(); ++owner) {
            const int bone = skeleton->boneForOwner(owner);
            const glm::vec3 probe = model.joints[owner] + glm::vec3(1, -3, 2);
            EXPECT_LT(glm::distance(glm::vec3(matrices[bone] * glm::vec4(probe, 1.0f)),
                                    glm::vec3(model.transforms[7][owner] * glm::vec4(probe, 1.0f))),
                      0.01f)
                << owner;
            if (owner > 0) {
                const glm::vec3 moved(model.transforms[7][owner] * glm::vec4(model.joints[owner], 1.0f));
                EXPECT_LT(glm::distance(joints[bone], moved), 0.05f) << owner;
            }
        }
    }
}

TEST(KRCarSkeleton, JointsSurviveTheSixteenthUnitStepsOfAModelFile)
{
    const ArticulatedModel model = ArticulatedModel::build(shape(2, 2));
    // As a model file stores them: 8 × the position, rounded.
    std::vector<std::vector<glm::vec3>> stored = model.frames;
    for (auto& frame : stored) {
        for (glm::vec3& p : frame) {
            p = glm::round(p * 8.0f) / 8.0f;
        }
    }
    const Clip clip(stored);
    const auto skeleton = buildFrom(model, &clip.source, 1);
    ASSERT_NE(skeleton, nullptr);
    for (int owner = 1; owner < model.ownerCount(); ++owner) {
        EXPECT_LT(glm::distance(skeleton->bones[skeleton->boneForOwner(owner)].joint, model.joints[owner]), 0.5f) << owner;
    }
}

TEST(KRCarSkeleton, SamplesAtMostMaxFramesSpreadOverEveryClip)
{
    const ArticulatedModel model = ArticulatedModel::build(shape(1, 1, true, 200));
    const long vertices = static_cast<long>(model.bind.size());
    std::vector<std::vector<glm::vec3>> firstHalf(model.frames.begin(), model.frames.begin() + 100);
    std::vector<std::vector<glm::vec3>> secondHalf(model.frames.begin() + 100, model.frames.end());
    struct Case {
        int maxFrames;
        long sampled;
    };
    const Case cases[] = {{0, 160}, {-5, 160}, {500, 200}, {2, 2}, {1, 1}};
    for (const Case& c : cases) {
        const Clip a(firstHalf, "A"), b(secondHalf, "B");
        const KRCarSkeleton::ClipSource clips[] = {a.source, b.source};
        const auto skeleton = buildFrom(model, clips, 2, c.maxFrames);
        EXPECT_EQ(*a.reads + *b.reads, c.sampled * vertices) << c.maxFrames;
        if (c.maxFrames == 2) {
            // The first and the last pair of all clips.
            EXPECT_EQ(*a.reads, vertices);
            EXPECT_EQ(*b.reads, vertices);
        }
        EXPECT_NE(skeleton, nullptr) << c.maxFrames;
    }
}

TEST(KRCarSkeleton, InputsThatGiveNoSkeleton)
{
    const ArticulatedModel model = ArticulatedModel::build(shape(1, 1));
    const Clip clip(model.frames);
    const std::vector<std::vector<glm::vec3>> oneFrame(model.frames.begin(), model.frames.begin() + 1);
    const Clip single(oneFrame);
    const std::vector<std::vector<glm::vec3>> still(4, model.bind);   // nothing moves
    const Clip frozen(still);
    KRCarSkeleton::ClipSource empty{"EMPTY", 0, nullptr};

    EXPECT_NE(buildFrom(model, &clip.source, 1), nullptr);
    EXPECT_EQ(buildFrom(model, &single.source, 1), nullptr);
    EXPECT_EQ(buildFrom(model, &frozen.source, 1), nullptr);
    EXPECT_EQ(buildFrom(model, &empty, 1), nullptr);
    EXPECT_EQ(buildFrom(model, &clip.source, 0), nullptr);
    const KRCarSkeleton::ClipSource oneEach[] = {single.source, single.source};
    EXPECT_NE(buildFrom(model, oneEach, 2), nullptr) << "two single-frame clips make two samples";

    ArticulatedModel flat = model;   // the limb flattened into a plane
    for (std::size_t v = 0; v < flat.bind.size(); ++v) {
        if (flat.owners[v] == 1) {
            flat.bind[v].x = 8.0f;
        }
    }
    EXPECT_EQ(buildFrom(flat, &clip.source, 1), nullptr);
    ArticulatedModel oneOwner = model;
    std::fill(oneOwner.owners.begin(), oneOwner.owners.end(), 5);
    EXPECT_EQ(buildFrom(oneOwner, &clip.source, 1), nullptr);
}

TEST(KRCarSkeleton, SmallGroupsFollowTheNearestBone)
{
    ArticulatedModel model = ArticulatedModel::build(shape(2, 1));
    // Owner 7: two vertices beside the second limb, too few to be a bone of their own.
    for (auto& frame : model.frames) {
        frame.push_back(frame.back());
        frame.push_back(frame.back());
    }
    model.bind.push_back(model.bind.back());
    model.bind.push_back(model.bind.back() + glm::vec3(0.1f, 0, 0));
    model.owners.push_back(7);
    model.owners.push_back(7);
    const Clip clip(model.frames);
    const auto skeleton = buildFrom(model, &clip.source, 1);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->bones.size(), 3u);
    EXPECT_EQ(skeleton->boneForOwner(7), -1);
    const int limb = skeleton->boneForOwner(2);
    const int last = static_cast<int>(model.bind.size()) - 1;
    EXPECT_EQ(skeleton->boneForVertex(last), limb);
    EXPECT_EQ(skeleton->boneVertices[limb].size(), skeleton->groupVertices[limb].size() + 2);
    EXPECT_EQ(skeleton->boneVertices[limb].back(), last);
    EXPECT_EQ(skeleton->boneForVertex(last + 1), -1);
    EXPECT_EQ(skeleton->boneForVertex(-1), -1);
    EXPECT_GT(skeleton->memoryFootprint(), sizeof(KRCarSkeleton) + model.bind.size() * (sizeof(glm::vec3) + sizeof(int)));
}

TEST(KRCarSkeleton, AJointFarOutsideTheModelKeepsItsFirstEstimate)
{
    ArticulatedModel model = ArticulatedModel::build(shape(1, 1));
    // The limb turns slightly about a point 1000 units away: its motion is almost a slide.
    const glm::vec3 farPoint(0.0f, 35.0f, 1000.0f);
    for (std::size_t f = 0; f < model.frames.size(); ++f) {
        const float angle = 0.002f * std::sin(0.5f * f);
        const glm::mat4 turn = glm::translate(glm::mat4(1.0f), farPoint) * glm::rotate(glm::mat4(1.0f), angle, glm::vec3(1, 0, 0)) *
                               glm::translate(glm::mat4(1.0f), -farPoint);
        for (std::size_t v = 0; v < model.bind.size(); ++v) {
            model.frames[f][v] = model.owners[v] == 1 ? glm::vec3(turn * glm::vec4(model.bind[v], 1.0f)) : model.bind[v];
        }
    }
    const Clip clip(model.frames);
    const auto skeleton = buildFrom(model, &clip.source, 1);
    ASSERT_NE(skeleton, nullptr);
    const KRCarSkeleton::Bone& limb = skeleton->bones[skeleton->boneForOwner(1)];
    EXPECT_TRUE(limb.guessed);
    // The estimate: the centroid of the vertices on the edges the two groups share.
    const glm::vec3 torsoCorner = model.bind[0];
    const int first = 32;   // the limb's first vertex (the torso has 4 × 8)
    const glm::vec3 expected = (torsoCorner + model.bind[first + 2] + model.bind[first + 3]) / 3.0f;
    EXPECT_LT(glm::distance(limb.joint, expected), 1e-4f);
}

TEST(KRCarSkeleton, LookupsAndBadFrames)
{
    const ArticulatedModel model = ArticulatedModel::build(shape(1, 1));
    const Clip clip(model.frames);
    auto skeleton = buildFrom(model, &clip.source, 1);
    ASSERT_NE(skeleton, nullptr);
    std::vector<glm::mat4> matrices(1, glm::mat4(2.0f));
    EXPECT_FALSE(skeleton->sampleBoneTransforms(clip.source, clip.source.frameCount, matrices));
    EXPECT_FALSE(skeleton->sampleBoneTransforms(clip.source, -1, matrices));
    KRCarSkeleton::ClipSource noCallable{"X", 5, nullptr};
    EXPECT_FALSE(skeleton->sampleBoneTransforms(noCallable, 0, matrices));
    EXPECT_EQ(matrices, std::vector<glm::mat4>(1, glm::mat4(2.0f)));   // untouched
    std::vector<glm::vec3> points;
    EXPECT_FALSE(skeleton->resolveJoints(clip.source, 99, points));
    EXPECT_EQ(skeleton->boneName(0), "");
    EXPECT_EQ(skeleton->boneName(-1), "");
    EXPECT_EQ(skeleton->boneNamed(""), -1);
    EXPECT_EQ(skeleton->boneForOwner(42), -1);

    // A bone whose group holds two vertices keeps the identity.
    skeleton->groupVertices[skeleton->boneForOwner(1)].resize(2);
    ASSERT_TRUE(skeleton->sampleBoneTransforms(clip.source, 3, matrices));
    EXPECT_EQ(matrices[skeleton->boneForOwner(1)], glm::mat4(1.0f));
    EXPECT_NE(matrices[skeleton->boneForOwner(0)], glm::mat4(1.0f));
}
