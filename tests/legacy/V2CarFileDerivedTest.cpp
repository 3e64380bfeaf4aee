#include "ai/core/KRGaitTable.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/assets/V2CarFile.h"
#include "player/core/KRLocomotionRecipe.h"
#include "player/core/KRStanceClipRecipe.h"
#include "support/ArticulatedModel.h"
#include "support/Legacy3dfWriter.h"
#include "support/LegacyCarWriter.h"
#include "support/TempDirectory.h"
#include "world/core/KRFootprintShapes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using krtest::Legacy3dfWriter;
using krtest::LegacyCarWriter;
using krtest::TempDirectory;
using testing::HasSubstr;

namespace {

std::unique_ptr<V2CarFile> load(const std::filesystem::path& path)
{
    testing::internal::CaptureStdout();
    auto model = std::make_unique<V2CarFile>(path.string());
    testing::internal::GetCapturedStdout();
    return model;
}

std::string capture(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(V2CarFileSkeleton, RecoversTheBonesOfTheRigidBodyOnce)
{
    TempDirectory folder;
    const auto model = load(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    const KRCarSkeleton* skeleton = nullptr;
    const std::string log = capture([&] { skeleton = model->getSkeleton(); });
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->bones.size(), 3u);
    EXPECT_THAT(log, HasSubstr("[CarSkeleton] RigidBody: 3 bones recovered from 3 clips ("));
    // The legs hang from the torso at their hips (legacy y 20, doubled).
    const int left = skeleton->boneForOwner(1);
    ASSERT_GE(left, 0);
    EXPECT_EQ(skeleton->bones[left].parent, skeleton->boneForOwner(0));
    EXPECT_NEAR(skeleton->bones[left].joint.y, 40.0f, 2.0f);
    EXPECT_NEAR(skeleton->bones[left].joint.z, 0.0f, 2.0f);
    EXPECT_EQ(capture([&] { EXPECT_EQ(model->getSkeleton(), skeleton); }), "");
    EXPECT_NE(model->getHandAnchors(), nullptr);
    EXPECT_NE(model->getSpineLayout(), nullptr);
}

TEST(V2CarFileSkeleton, AnArticulatedCreatureFromAFileGivesBackItsJoints)
{
    krtest::ArticulatedModel::Shape shape;
    shape.limbs = 4;
    shape.segmentsPerLimb = 2;
    const krtest::ArticulatedModel creature = krtest::ArticulatedModel::build(shape);
    TempDirectory folder;
    const auto model = load(creature.toCarWriter().writeTo(folder / "CREATURE.CAR"));
    const KRCarSkeleton* skeleton = nullptr;
    const std::string log = capture([&] { skeleton = model->getSkeleton(); });
    ASSERT_NE(skeleton, nullptr);
    EXPECT_THAT(log, HasSubstr("[CarSkeleton] Articulated: 9 bones recovered from 1 clips ("));
    for (int owner = 1; owner < creature.ownerCount(); ++owner) {
        const int bone = skeleton->boneForOwner(owner);
        ASSERT_GE(bone, 0) << owner;
        EXPECT_EQ(skeleton->bones[bone].parent, skeleton->boneForOwner(creature.parentOwner[owner])) << owner;
        EXPECT_LT(glm::distance(skeleton->bones[bone].joint, creature.joints[owner]), 0.5f) << owner;
    }
}

TEST(V2CarFileSkeleton, RigSidecarNamesBonesOrIsRefused)
{
    struct Case {
        const char* rig;
        const char* line;
        const char* leftName;
    };
    const Case cases[] = {
        {R"({"bones": [{"owner": 1, "name": "legL"}, {"owner": 9, "name": "tail"}]})", "applied, 1 change(s)", "legL"},
        {R"({"vertexCount": 30, "bones": [{"owner": 1, "name": "legL"}]})", "written for 30 vertices, this model has 24; refused whole", ""},
        {R"({"bones": 3})", "refused (no bones array)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rig);
        TempDirectory folder;
        const auto model = load(LegacyCarWriter::rigidBody().writeTo(folder / "R.CAR"));
        krtest::writeFile(folder / "R_rig.json", c.rig);
        const auto reloaded = load(folder / "R.CAR");
        const std::string log = capture([&] { reloaded->getSkeleton(); });
        EXPECT_THAT(log, HasSubstr(c.line));
        const KRCarSkeleton& skeleton = *reloaded->getSkeleton();
        if (c.leftName) {
            EXPECT_EQ(skeleton.boneName(skeleton.boneForOwner(1)), c.leftName);
        } else {
            EXPECT_TRUE(skeleton.names.empty());
        }
    }
}

TEST(V2CarFileGait, WalkingClipGivesTwoFeetAndFootprints)
{
    TempDirectory folder;
    const auto model = load(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    const KRGaitTable* gait = nullptr;
    const std::string log = capture([&] { gait = model->getGaitTable(); });
    ASSERT_NE(gait, nullptr);
    EXPECT_EQ(gait->clusters.size(), 2u);
    EXPECT_THAT(log, HasSubstr("[GaitTable] RigidBody: 2 contact clusters across 3 clips"));
    EXPECT_THAT(log, HasSubstr("[Footprints] RigidBody: 2 of 2 contacts have a sole"));
    EXPECT_TRUE(gait->hasClip("WALK"));
    EXPECT_TRUE(gait->hasClip("IDLE"));
    ASSERT_NE(gait->contactFrames("RUN", 0), nullptr);
    EXPECT_FALSE(gait->contactFrames("RUN", 0)->empty());
    const KRFootprintShapes* prints = model->getFootprintShapes();
    ASSERT_NE(prints, nullptr);
    EXPECT_TRUE(prints->any());
}

TEST(V2CarFileGait, PropsHaveNoneOfTheDerivedDescriptionsAndSayItOnce)
{
    TempDirectory folder;
    Legacy3dfWriter prop;
    prop.vertex({0, 0, 0}).vertex({2, 0, 0}).vertex({0, 3, 0}).face(0, 1, 2).texture(1);
    const auto model = load(prop.writeTo(folder / "ROCK.3DF"));
    const std::string log = capture([&] {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(model->getGaitTable(), nullptr);
            EXPECT_EQ(model->getFootprintShapes(), nullptr);
            EXPECT_EQ(model->getSkeleton(), nullptr);
            EXPECT_EQ(model->getHandAnchors(), nullptr);
            EXPECT_EQ(model->getSpineLayout(), nullptr);
        }
    });
    EXPECT_EQ(log, "");
}

TEST(V2CarFileGait, WithoutAWalkTheLongestClipServesAndFootprintsComeFromTheBindPose)
{
    TempDirectory folder;
    const LegacyCarWriter body = LegacyCarWriter::rigidBody();
    LegacyCarWriter plain;
    plain.name("Plain");
    for (const auto& v : body.vertices()) {
        plain.vertex(v.position, v.owner);
    }
    for (int part = 0; part < 3; ++part) {
        for (int f = 0; f < 12; ++f) {
            plain.face(part * 8, part * 8 + 1 + f % 6, part * 8 + 2 + f % 6);
        }
    }
    std::vector<std::vector<glm::vec3>> stand(6, LegacyCarWriter::rigidBodyPose(0, 0));
    for (int f = 0; f < 6; ++f) {
        stand[f] = LegacyCarWriter::rigidBodyPose(20.0f * (f % 3), -20.0f * (f % 3));
    }
    plain.animation("A", 10, {LegacyCarWriter::rigidBodyPose(0, 0)}).animation("STAND", 10, stand).texture(1);
    const auto model = load(plain.writeTo(folder / "PLAIN.CAR"));
    const std::string log = capture([&] { model->getFootprintShapes(); });
    EXPECT_THAT(log, HasSubstr("[GaitTable] Plain: 2 contact clusters across 2 clips"));
    EXPECT_THAT(log, HasSubstr("[Footprints] Plain: "));
    ASSERT_NE(model->getGaitTable(), nullptr);
    EXPECT_TRUE(model->getGaitTable()->hasClip("STAND"));
}

TEST(V2CarFileGait, AFlatModelHasNoGaitTable)
{
    TempDirectory folder;
    LegacyCarWriter flat;
    flat.name("Flat");
    flat.vertex({0, 0, 0}).vertex({4, 0, 0}).vertex({0, 0, 4}).vertex({4, 0, 4}).face(0, 1, 2).face(1, 3, 2).texture(1);
    flat.animation("WALK", 10, std::vector<std::vector<glm::vec3>>(4, {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {4, 0, 4}}));
    const auto model = load(flat.writeTo(folder / "FLAT.CAR"));
    const std::string log = capture([&] { EXPECT_EQ(model->getGaitTable(), nullptr); });
    EXPECT_THAT(log, HasSubstr("[GaitTable] Flat: no usable ground contact, falling back to bind-pose probes"));
    EXPECT_FALSE(model->getFootprintShapes()->any());
}

TEST(V2CarFileGait, APoseWithAVertexThatIsNoNumberOrOverflowsLeavesThatFootUnmarked)
{
    // A sole of four triangles around a centre vertex, with a head far above it.
    const std::vector<std::uint32_t> triangles = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 5, 5, 5};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float broken : {nan, inf, 3.0e38f}) {
        std::vector<glm::vec3> pose = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {broken, 0, 0.5f}, {0.5f, 10, 0.5f}};
        const auto shapes = KRFootprintShapes::buildFromPose(pose.data(), int(pose.size()), triangles.data(), 5);
        ASSERT_NE(shapes, nullptr);
        for (const KRFootprintShapes::Shape& shape : shapes->contacts) {
            EXPECT_TRUE(std::isfinite(shape.coverage)) << broken;
        }
    }
}

TEST(V2CarFileLocomotion, RecipeClipsAreBuiltOnceAndShadowFileClips)
{
    TempDirectory folder;
    const auto model = load(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    KRLocomotionRecipe recipe;
    recipe.enabled = true;
    recipe.idle = "Hr_idle";
    recipe.walk = "WALK";
    recipe.run = "Hr_run";
    recipe.draw = "Hr_draw";
    recipe.grips = {{"rifle", "IDLE", ""}, {"rifle", "", ""}, {"bow", "NOPE", ""}};
    const auto fileWalk = model->findAnimation("WALK");
    std::string log = capture([&] { EXPECT_TRUE(model->ensureLocomotionClips(recipe)); });
    EXPECT_THAT(log, HasSubstr("[Locomotion] RigidBody: config recipe shadows the file's own 'WALK'"));
    EXPECT_THAT(log, HasSubstr("[Locomotion] RigidBody: built 'Hr_idle', 'WALK' ("));
    EXPECT_THAT(log, HasSubstr("built 4 clips held in grip 'rifle'"));
    EXPECT_THAT(log, HasSubstr("grip 'bow' names clip 'NOPE', which the model lacks; synthesizing"));
    EXPECT_NE(model->findAnimation("WALK"), fileWalk);
    EXPECT_TRUE(model->findAnimation("Hr_run~rifle"));
    // The grip's draw clip is the model's own IDLE clip itself.
    EXPECT_EQ(model->findAnimation("Hr_draw~rifle"), model->findAnimation("IDLE"));
    EXPECT_NE(model->findAnimation("Hr_draw~bow"), nullptr);
    EXPECT_EQ(capture([&] { EXPECT_TRUE(model->ensureLocomotionClips(recipe)); }), "");

    KRLocomotionRecipe disabled = recipe;
    disabled.enabled = false;
    disabled.idle = "IDLE";
    EXPECT_TRUE(model->ensureLocomotionClips(disabled));
    disabled.idle = "Nope";
    EXPECT_FALSE(model->ensureLocomotionClips(disabled));
}

// A model file may hold vertices that are not numbers: the clips held in its bind pose store
// such a vertex at the origin.
TEST(V2CarFileLocomotion, ABindVertexThatIsNoNumberIsHeldAtTheOrigin)
{
    TempDirectory folder;
    LegacyCarWriter writer;
    writer.name("Broken");
    const std::vector<glm::vec3> bind = LegacyCarWriter::rigidBodyPose(0, 0);
    for (std::size_t v = 0; v < bind.size(); ++v) {
        writer.vertex(bind[v], static_cast<std::int16_t>(v / 8));
    }
    for (int part = 0; part < 3; ++part) {
        for (const auto& f : krtest::kBoxFaces) {
            writer.face(part * 8 + f[0], part * 8 + f[1], part * 8 + f[2]);
        }
    }
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    writer.vertex({notANumber, 1, notANumber}, 0).texture(1);
    std::vector<std::vector<glm::vec3>> walk;
    for (int f = 0; f < 8; ++f) {
        const float swing = 30.0f * std::sin(f * 2.0f * 3.14159265f / 8.0f);
        walk.push_back(LegacyCarWriter::rigidBodyPose(swing, -swing));
        walk.back().push_back({0, 1, 0});
    }
    writer.animation("WALK", 10, walk);
    const auto model = load(writer.writeTo(folder / "BROKEN.CAR"));
    KRLocomotionRecipe recipe;
    recipe.enabled = true;
    recipe.idle = "Hr_idle";
    capture([&] { EXPECT_TRUE(model->ensureLocomotionClips(recipe)); });
    const auto held = model->findAnimation("Hr_idle");
    ASSERT_NE(held, nullptr);
    const std::size_t last = bind.size();
    ASSERT_GE(held->data().size(), 3 * (last + 1));
    EXPECT_EQ(held->data()[3 * last], 0);
    EXPECT_EQ(held->data()[3 * last + 1], 16);   // 8 × the bind position, which is twice the file's
    EXPECT_EQ(held->data()[3 * last + 2], 0);
}

TEST(V2CarFileLocomotion, AModelWithoutClipsSaysSoOnce)
{
    TempDirectory folder;
    LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    const auto model = load(writer.writeTo(folder / "BARE.CAR"));
    KRLocomotionRecipe recipe;
    recipe.enabled = true;
    recipe.idle = "Hr_idle";
    EXPECT_THAT(capture([&] { EXPECT_FALSE(model->ensureLocomotionClips(recipe)); }),
                HasSubstr("[Locomotion] TestModel: no clip to take the bind pose from"));
    EXPECT_EQ(capture([&] { EXPECT_FALSE(model->ensureLocomotionClips(recipe)); }), "");
}

TEST(V2CarFileStance, CrouchStandJumpsAndVariants)
{
    TempDirectory folder;
    const auto model = load(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    KRStanceClipRecipe recipe;
    recipe.base = "IDLE";
    recipe.crouch = "Crouch";
    recipe.stand = "Stand";
    recipe.crouched = {{"WALK", "CrouchWalk"}, {"SWIM", "CrouchSwim"}};
    recipe.jump = "Jump";
    recipe.jumpClip.durationMs = 0;   // no frame rate: a clip of no duration
    recipe.variants = {"~rifle"};
    std::string log = capture([&] { EXPECT_TRUE(model->ensureStanceClips(recipe)); });
    EXPECT_THAT(log, HasSubstr("[StanceClips] RigidBody: built 'CrouchWalk' from WALK"));
    EXPECT_THAT(log, HasSubstr("[StanceClips] RigidBody: no clip 'SWIM' to crouch"));
    EXPECT_THAT(log, HasSubstr("[StanceClips] RigidBody: built jump 'Jump' (12 frames, 0 ms)"));
    const auto crouch = model->findAnimation("Crouch");
    ASSERT_TRUE(crouch);
    EXPECT_EQ(crouch->getFrameCount(), 10);
    EXPECT_EQ(model->findAnimation("CrouchWalk")->getFrameCount(), 16);
    EXPECT_EQ(model->getAnimationDurationMs("Jump"), 0);
    EXPECT_FALSE(model->findAnimation("Crouch~rifle"));   // its base clip does not exist yet

    // A grip makes "IDLE~rifle"; the variant is then built on the next request.
    KRLocomotionRecipe locomotion;
    locomotion.enabled = true;
    locomotion.idle = "IDLE";
    locomotion.grips = {{"rifle", "", ""}};
    capture([&] { model->ensureLocomotionClips(locomotion); });
    ASSERT_TRUE(model->findAnimation("IDLE~rifle"));
    log = capture([&] { EXPECT_TRUE(model->ensureStanceClips(recipe)); });
    EXPECT_TRUE(model->findAnimation("Crouch~rifle"));
    EXPECT_TRUE(model->findAnimation("Jump~rifle"));
    const auto names = model->getAnimationNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Crouch"), names.end());

    KRStanceClipRecipe noStand = recipe;
    noStand.stand.clear();
    EXPECT_FALSE(model->ensureStanceClips(noStand));
}
