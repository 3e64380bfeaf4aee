// Which frames of a clip a model shows, frozen frames, the skip rule, cross-fades, the CPU path of
// "ui" models and the shared animation-texture cache.
#include "ModelFixture.h"

#include "legacy/KRAnimationTexture.h"
#include "support/ModelDeviceScope.h"

#include <gtest/gtest.h>

namespace {

using krtest::LegacyMesh;

class ModelAnimation : public testing::Test {
protected:
    krtest::ModelDeviceScope devices;
    LegacyMesh mesh = LegacyMesh::strip(2);
    std::shared_ptr<KRAnimation> closing = mesh.clip("Walk", 10, 10, 0.0f); // no motion: closes
    std::shared_ptr<KRAnimation> open = mesh.clip("Run", 10, 10, 1.0f);     // drifts: does not close
};

TEST_F(ModelAnimation, FramePairRuleCases)
{
    ASSERT_TRUE(closing->loops());
    ASSERT_FALSE(open->loops());
    const struct {
        const char* what;
        const KRAnimation& clip;
        double elapsed;
        bool loop;
        int direction;
        int frameA, frameB;
        float blend;
    } cases[] = {
        {"looping, closing", *closing, 0.95, true, 1, 9, 0, 0.5f},
        {"looping, not closing", *open, 0.95, true, 1, 8, 9, 140.0f / 256.0f},
        {"held past its end", *open, 50.0, false, 1, 8, 9, 253.0f / 256.0f},
        {"direction 0 pairs the previous frame", *open, 0.25, false, 0, 2, 1, (255.0f - 64.0f) / 256.0f},
        {"backwards", *open, 0.25, false, -1, 6, 5, (255.0f - 192.0f) / 256.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int a = -1, b = -1;
        float blend = -1.0f;
        KRGeometry::ComputeAnimationPose(c.clip, c.elapsed, 0.0, c.loop, a, b, blend, 1.0f, c.direction);
        EXPECT_EQ(a, c.frameA);
        EXPECT_EQ(b, c.frameB);
        EXPECT_FLOAT_EQ(blend, c.blend);
    }
    KRAnimation empty("Empty", 10, 0, 0);
    int a = 7, b = 7;
    float blend = 1.0f;
    KRGeometry::ComputeAnimationPose(empty, 1.0, 0.0, true, a, b, blend, 1.0f, 1);
    EXPECT_EQ(a + b, 0);
    EXPECT_EQ(blend, 0.0f);
}

// Frame 3 of 10 used to show frame 2 (frame x 9/10) and the last frame could not be frozen.
TEST_F(ModelAnimation, AFrozenFrameShowsExactlyThatFrameOnBothPaths)
{
    const auto creature = mesh.model();
    const auto hud = mesh.model("ui");
    for (const int frame : {0, 3, 9}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(creature->SetAnimation(open, frame));
        EXPECT_EQ(creature->GetCurrentFrame(), frame);
        EXPECT_EQ(creature->animationFrameB, float(frame));
        EXPECT_EQ(creature->animationBlend, 0.0f);
        ASSERT_TRUE(hud->SetAnimation(open, frame));
        // Each vertex moved frame units along x.
        EXPECT_FLOAT_EQ(hud->vertices[0].position.x, mesh.vertices[hud->vertices[0].owner].x + frame);
    }
    EXPECT_FALSE(creature->SetAnimation(open, 10));
    EXPECT_FALSE(creature->SetAnimation(open, -1));
    EXPECT_FALSE(creature->SetAnimation(std::weak_ptr<KRAnimation>(), 0));
}

TEST_F(ModelAnimation, TheSameClipWithinASixteenthOfAFrameIsSkippedAnotherAppliesAtOnce)
{
    const auto model = mesh.model();
    const auto play = [&](const std::shared_ptr<KRAnimation>& clip, double now, double last) {
        return model->SetAnimation(clip, now, 0.0, last, false, true, false, true, false, 1.0f, 1);
    };
    ASSERT_TRUE(play(closing, 1.0, -1000.0));
    EXPECT_FALSE(play(closing, 1.005, 1.0));   // 1/16 of 0.1 s is 6.25 ms
    EXPECT_TRUE(play(closing, 1.007, 1.0));
    EXPECT_TRUE(play(open, 1.008, 1.007));
    EXPECT_EQ(model->animationTexture->debugName, "Run");
    model->setExternalPose(true);
    EXPECT_FALSE(play(open, 2.0, -1000.0));
}

TEST_F(ModelAnimation, ACrossFadeRunsOutOverItsDurationAndReleasesThePreviousClip)
{
    const auto model = mesh.model();
    model->SetAnimation(closing, 10.0, 0.0, -1000.0, false, true, false, true, false, 1.0f, 1);
    model->beginAnimationCrossFade(10.0, 0.15);
    EXPECT_EQ(model->crossFadeBlend, 1.0f);
    model->tickCrossFade(10.1);
    EXPECT_NEAR(model->crossFadeBlend, 1.0f / 3.0f, 1e-5f);
    EXPECT_TRUE(model->prevAnimationTexture);
    model->tickCrossFade(10.15);
    EXPECT_EQ(model->crossFadeBlend, 0.0f);
    EXPECT_FALSE(model->prevAnimationTexture);
}

TEST_F(ModelAnimation, TheUiPathPosesTheVerticesAndReportsTheirBounds)
{
    const auto hud = mesh.model("ui");
    ASSERT_TRUE(hud->SetAnimation(open, 0.25, 0.0, -1000.0, false, true, false, false, false, 1.0f, 1));
    // p = 250 x 9 x 256 / 1000 = 576: frames 2 and 3, blend 64/256.
    EXPECT_EQ(hud->GetCurrentFrame(), 2);
    EXPECT_FLOAT_EQ(hud->GetAabbBounds().second.x, 2.0f + 2.25f + 1e-5f);
    EXPECT_FALSE(hud->animationTexture);
    std::shared_ptr<KRAnimation> clip;
    int a = 0, b = 0;
    float blend = 0.0f;
    ASSERT_TRUE(hud->getCurrentPose(clip, a, b, blend));
    EXPECT_EQ(clip, open);
    EXPECT_EQ(b, 3);
    EXPECT_FLOAT_EQ(blend, 0.25f);
}

TEST_F(ModelAnimation, CacheKeysArePerModelAndEvictionTakesOnlyThatModelsKeys)
{
    const auto a = mesh.model();
    a->modelKey = "A";
    const auto a2 = mesh.model();
    a2->modelKey = "A2";
    const auto bare = mesh.model();
    for (const auto& model : {a, a2, bare}) {
        model->SetAnimation(closing, 0.0, 0.0, -1000.0, false, true, false, true, false, 1.0f, 1);
    }
    EXPECT_EQ(a->animationTexture->debugName, "A::Walk");
    EXPECT_EQ(bare->animationTexture->debugName, "Walk");
    KRGeometry::evictAnimationCache("");
    EXPECT_EQ(KRGeometry::s_animation_cache.size(), 3u);
    KRGeometry::evictAnimationCache("A");
    EXPECT_FALSE(KRGeometry::s_animation_cache.contains("A::Walk"));
    EXPECT_TRUE(KRGeometry::s_animation_cache.contains("A2::Walk"));
    EXPECT_TRUE(KRGeometry::s_animation_cache.contains("Walk"));
    EXPECT_EQ(a->animationTexture->debugName, "A::Walk"); // the model keeps its texture

    testing::internal::CaptureStdout();
    KRGeometry::prewarmAnimationCache({"Walk", "Run", "Missing"},
                                      [&](const std::string& name) -> std::weak_ptr<KRAnimation> {
                                          return name == "Walk" ? closing : name == "Run" ? open : nullptr;
                                      },
                                      "A");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[KRGeometry] Pre-warmed 2 animation textures for A\n"),
              std::string::npos);
}

TEST(ModelAnimationWithoutDevice, ATextureCannotBeMadeWithoutADevice)
{
    const auto clip = LegacyMesh::strip(1).clip("Walk", 2, 10, 0.0f);
    EXPECT_THROW(KRGeometry::ensureAnimationTexture("Walk", clip, 2), std::runtime_error);
    EXPECT_FALSE(KRGeometry::ensureAnimationTexture("Walk", clip, 0));
}

} // namespace
