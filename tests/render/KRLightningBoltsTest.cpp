// Lightning channels and their ribbons: a channel is a function of the bolt id, the ribbons face
// the camera far off in the bolt's direction (none for a bolt overhead or without a far plane), a
// re-stroke dims the branches, and the shape cache follows the active bolts.
#include "support/RecordingDevice.h"

#include "platform/Camera.h"
#include "render/KRLightningBolts.h"
#include "render/KRLightningChannel.h"
#include "render/KRLightningSystem.h"
#include "render/KRRenderOverrides.h"

#include <gtest/gtest.h>

namespace {

using krtest::RecordingDevice;

TEST(LightningChannel, TheSameIdGivesTheSameChannelWithItsBranches)
{
    for (const unsigned id : {1u, 7u, 123456u}) {
        const auto first = KRLightningChannel::generate(id);
        const auto again = KRLightningChannel::generate(id);
        ASSERT_EQ(first.size(), again.size());
        for (std::size_t p = 0; p < first.size(); ++p) {
            EXPECT_EQ(first[p].points, again[p].points) << id;
            EXPECT_EQ(first[p].brightness, again[p].brightness) << id;
        }
        // The main channel: 2^7 + 1 points from the cloud base at x 0 down to the ground.
        ASSERT_EQ(first[0].points.size(), 129u);
        EXPECT_FALSE(first[0].branch);
        EXPECT_EQ(first[0].points.front(), glm::vec2(0.0f, 1.0f));
        EXPECT_EQ(first[0].points.back().y, 0.0f);
        EXPECT_LE(std::fabs(first[0].points.back().x), 0.22f);
        EXPECT_EQ(first[0].brightness.front(), 0.0f); // dark where it leaves the cloud
        int branches = 0;
        for (std::size_t p = 1; p < first.size(); ++p) {
            EXPECT_TRUE(first[p].branch);
            EXPECT_EQ(first[p].brightness.back(), 0.0f); // faded at the tip
            branches += first[p].width == 0.55f;
        }
        EXPECT_GE(branches, 2);
        EXPECT_LE(branches, 6);
    }
    EXPECT_NE(KRLightningChannel::generate(1)[0].points, KRLightningChannel::generate(2)[0].points);
}

TEST(LightningChannel, FarBoltsShowAChannelLessOften)
{
    int near = 0, far = 0;
    for (unsigned id = 1; id <= 2000; ++id) {
        near += KRLightningChannel::showsChannel(id, 0.0f);
        far += KRLightningChannel::showsChannel(id, 1.0f);
        EXPECT_EQ(KRLightningChannel::showsChannel(id, 0.5f), KRLightningChannel::showsChannel(id, 0.5f));
    }
    EXPECT_NEAR(near / 2000.0, 0.85, 0.03);
    EXPECT_NEAR(far / 2000.0, 0.5, 0.03);
}

struct BoltsFixture : ::testing::Test {
    RecordingDevice device;
    KRLightningBolts bolts{device, "shaders/"};
    Camera camera{glm::vec3(10.0f, 5.0f, -3.0f), 1.0f, 1.5f, 0.5f, 2000.0f};
    const std::vector<KRLightningChannel::Path> paths = KRLightningChannel::generate(42);
};

TEST_F(BoltsFixture, RibbonsStandFarOffInTheBoltsDirectionAndNoneForABoltOverhead)
{
    struct Case {
        const char* what;
        glm::vec3 direction;
        float farPlane;
        bool drawn;
    };
    for (const Case& c : {Case{"to the east", {1.0f, 1.0f, 0.0f}, 2000.0f, true},
                          Case{"straight overhead", {0.0f, 1.0f, 0.0f}, 2000.0f, false},
                          Case{"no far plane", {1.0f, 1.0f, 0.0f}, 0.0f, false}}) {
        camera.farPlane = c.farPlane;
        KRLightningBolts fresh(device, "shaders/");
        fresh.buildRibbons(camera, paths, glm::normalize(c.direction), 0.0f, 0, 1.0f);
        EXPECT_EQ(!fresh.vertices().empty(), c.drawn) << c.what;
        if (c.drawn) {
            // The channel's foot lies 0.85 of the far plane away along the bolt's horizontal direction.
            const float reach = 0.85f * c.farPlane;
            for (const KRLightningBolts::Vertex& vertex : fresh.vertices()) {
                EXPECT_NEAR(vertex.position.x - camera.position.x, reach, reach * 0.05f) << c.what;
            }
            EXPECT_EQ(fresh.vertices().size() % 6, 0u);
        }
    }
}

TEST_F(BoltsFixture, AReStrokeLightsTheMainChannelAgainAndItsBranchesAtTwelvePercent)
{
    const glm::vec3 east = glm::normalize(glm::vec3(1.0f, 1.0f, 0.0f));
    KRLightningBolts first(device, "shaders/");
    first.buildRibbons(camera, paths, east, 0.2f, 0, 0.8f);
    KRLightningBolts again(device, "shaders/");
    again.buildRibbons(camera, paths, east, 0.2f, 1, 0.8f);
    ASSERT_EQ(first.vertices().size(), again.vertices().size());
    std::size_t mainVertices = 0;
    for (std::size_t k = 0; k + 1 < paths[0].points.size(); ++k) {
        mainVertices += paths[0].brightness[k] > 0.0f || paths[0].brightness[k + 1] > 0.0f ? 6 : 0;
    }
    for (std::size_t v = 0; v < first.vertices().size(); ++v) {
        const float full = first.vertices()[v].brightness;
        const float expected = v < mainVertices ? full : full * 0.12f;
        EXPECT_NEAR(again.vertices()[v].brightness, expected, 1e-6f) << v;
    }
}

TEST_F(BoltsFixture, TheForcedFlashDrawsOneRibbonBatchAndLeavingBoltsDropTheirShapes)
{
    auto previous = KRRenderOverrides::setLookup(
        [](const char* name) -> const char* { return std::string(name) == "KR_FORCE_LIGHTNING" ? "0.8" : nullptr; });
    KRLightningSystem lightning([] { return 0.5f; });
    lightning.update(0.1f, 0.0f); // the forced flash is bolt 0, which always shows its channel
    bolts.draw(lightning, camera);
    ASSERT_EQ(bolts.shapes().size(), 1u);
    EXPECT_TRUE(bolts.shapes().at(0).shows);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].vertexCount, static_cast<int>(bolts.vertices().size()));
    EXPECT_TRUE(device.draws[0].pipeline.fixedFunction->blend);
    EXPECT_FALSE(device.draws[0].pipeline.fixedFunction->depth.write);
    EXPECT_EQ(device.programs.back()->last("boltIntensity"), std::vector<float>{10.0f});

    KRRenderOverrides::setLookup([](const char*) -> const char* { return "0"; });
    lightning.update(0.1f, 0.0f); // the flash is out: no active bolt
    bolts.draw(lightning, camera);
    EXPECT_TRUE(bolts.shapes().empty());
    EXPECT_EQ(device.draws.size(), 1u);
    KRRenderOverrides::setLookup(previous);
}

} // namespace
