// Where world-object meshes give way to far sprites: the range clamps, the crossfade band, the
// cached wide view of the far gather and the sprite normal.
#include "platform/Camera.h"
#include "world/KRObjectBillboards.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <cmath>
#include <cstring>

namespace {

TEST(ObjectBillboards, RangeGivesTheCutoffAndTheCrossfadeBand)
{
    struct Case {
        float rangeTiles, stored, cutoff, half;
    };
    const Case cases[] = {
        {0, 0, 0, 0},                // sprites off
        {10, 10, 160, 48},           // a tenth of 160 is under three tiles
        {64, 64, 1024, 102.4f},
        {128, 128, 2048, 204.8f},
        {300, 128, 2048, 204.8f},    // clamped to 128 tiles
        {-4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeTiles);
        KRObjectBillboards billboards;
        billboards.setRange(c.rangeTiles);
        EXPECT_FLOAT_EQ(billboards.range(), c.stored);
        EXPECT_FLOAT_EQ(billboards.cutoff(), c.cutoff);
        EXPECT_FLOAT_EQ(billboards.fadeHalf(), c.half);
    }
}

bool sameFrustum(const Frustum& a, const Frustum& b) { return std::memcmp(&a, &b, sizeof(Frustum)) == 0; }

TEST(ObjectBillboards, TheWideViewIsKeptForSmallMovesAndRebuiltForLargerOnes)
{
    Camera camera({100, 50, 100}, glm::radians(60.0f), 16.0f / 9.0f, 1.0f, 5000.0f);
    camera.SetLookAt({0, 0, 1});
    KRObjectBillboards billboards;
    billboards.setRange(10);
    const KRObjectBillboards::FarSpriteView first = billboards.farSpriteView(camera);
    EXPECT_EQ(first.camera, &camera);
    EXPECT_FLOAT_EQ(first.slack, 32.0f);
    EXPECT_FLOAT_EQ(billboards.cutoff() - billboards.fadeHalf() - first.slack, 80.0f) << "far gather start";
    EXPECT_FALSE(sameFrustum(first.frustum, Frustum::fromMatrix(camera.viewProjection))) << "wider than the view";

    struct Step {
        const char* name;
        glm::vec3 position;
        float turnDegrees;
        float fovDegrees;
        bool rebuilt;
    };
    const Step steps[] = {
        {"turned 3 degrees and moved 20 units", {120, 50, 100}, 3, 60, false},
        {"moved 32 units", {132, 50, 100}, 0, 60, true},
        {"turned 5 degrees", {100, 50, 100}, 5, 60, true},
        {"zoomed", {100, 50, 100}, 0, 40, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Camera viewer({100, 50, 100}, glm::radians(60.0f), 16.0f / 9.0f, 1.0f, 5000.0f);
        viewer.SetLookAt({0, 0, 1});
        KRObjectBillboards cached;
        const Frustum before = cached.farSpriteView(viewer).frustum;
        viewer.setViewDistance(step.fovDegrees, 16.0f / 9.0f, 1.0f, 5000.0f);
        viewer.SetPos(step.position);
        const float turn = glm::radians(step.turnDegrees);
        viewer.SetLookAt({std::sin(turn), 0, std::cos(turn)});
        const auto& view = cached.farSpriteView(viewer);
        EXPECT_EQ(view.position == viewer.position && view.look == glm::normalize(viewer.forward), step.rebuilt);
        EXPECT_EQ(!sameFrustum(view.frustum, before), step.rebuilt);
    }

    Camera other = camera;
    EXPECT_EQ(billboards.farSpriteView(other).camera, &other) << "another camera gets its own view";
}

TEST(ObjectBillboards, SpriteNormalIsHorizontalWithAFallbackForAnUprightRightVector)
{
    struct Case {
        const char* name;
        glm::vec3 look, up, normal;
    };
    const Case cases[] = {
        {"looking along +z", {0, 0, 1}, {0, 1, 0}, {0, 0, 1}},
        {"looking along +x", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
        {"looking down at an angle", glm::normalize(glm::vec3(0, -1, 1)), {0, 1, 0}, {0, 0, 1}},
        {"rolled onto its side", {0, 0, 1}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const glm::vec3 normal = KRObjectBillboards::billboardNormal(c.look, c.up);
        EXPECT_NEAR(normal.x, c.normal.x, 1e-6f);
        EXPECT_EQ(normal.y, 0.0f);
        EXPECT_NEAR(normal.z, c.normal.z, 1e-6f);
    }
}

} // namespace
