// Bubbles and marine snow on a recording device with scripted random draws: pools that never grow,
// the 8-unit depth for ambient bubbles, pops 0.1 under the surface into 2.5-second rings, the
// snow cloud that follows a diving viewer, and a failed program that is retried and logged.
#include "render/core/KRBubbleSystem.h"

#include <gtest/gtest.h>

#include "platform/Camera.h"
#include "render/core/KRWaterLevels.h"
#include "support/RecordingDevice.h"

namespace bubble_system_test {

// The same planes everywhere.
class FlatWater final : public KRWaterLevels {
public:
    explicit FlatWater(std::vector<float> levels) : levels(std::move(levels)) {}
    std::vector<float> planeLevelsAt(float, float) const override { return levels; }
    float highestLevelAt(float, float) const override { return levels.empty() ? -1e9f : levels.front(); }
    std::vector<float> levels;
};

class Bubbles : public testing::Test {
protected:
    void SetUp() override
    {
        KRBubbleSystem::resetClocks();
        bubbles.setRandomSource([] { return 0.5f; });
        bubbles.groundHeightAt = [this](float, float) { return ground; };
    }

    int alive() const
    {
        int count = 0;
        for (const auto& b : bubbles.bubbles()) count += b.alive ? 1 : 0;
        return count;
    }

    krtest::RecordingDevice device;
    KRBubbleSystem bubbles{device, "shaders"};
    float ground = 0.0f;
};

TEST_F(Bubbles, AmbientBubblesNeedEightUnitsOfWaterAboveTheBed)
{
    struct Case {
        float depth;
        int spawned;
    };
    for (const Case c : {Case{8.0f, 4}, Case{7.9f, 0}}) {
        KRBubbleSystem system(device, "shaders");
        system.setRandomSource([] { return 0.5f; });
        system.groundHeightAt = [](float, float) { return -20.0f; };
        const FlatWater water({-20.0f + c.depth});
        system.update({0, 100, 0}, 2.6f, &water); // past any first burst delay
        int count = 0;
        for (const auto& b : system.bubbles()) count += b.alive ? 1 : 0;
        EXPECT_EQ(count, c.spawned) << "depth " << c.depth;
        if (c.spawned == 0) continue;
        const auto& first = system.bubbles()[0];
        EXPECT_NEAR(first.position.x, -64.0f, 1e-3f) << "half a turn, half the reach";
        EXPECT_FLOAT_EQ(first.position.y, -19.5f);
        EXPECT_FLOAT_EQ(first.size, 0.3f + 1.2f * 0.25f);
        EXPECT_FLOAT_EQ(first.riseSpeed, 6.0f + 6.0f * (1.5f - first.size));
    }
}

TEST_F(Bubbles, AFullPoolLetsABurstOverwriteTheFirstSlotAndRefusesTrails)
{
    bubbles.spawnBubbleBurstAt({0, 0, 0}, 1000.0f, int(KRBubbleSystem::kBubbles), 0.2f, 0.4f, 1.0f);
    ASSERT_EQ(alive(), int(KRBubbleSystem::kBubbles));
    EXPECT_FALSE(bubbles.spawnTrailBubble({0, 0, 0}, 1000.0f, {50, 0, 0}));
    const FlatWater water({30.0f});
    bubbles.update({0, 100, 0}, 2.6f, &water);
    EXPECT_EQ(alive(), int(KRBubbleSystem::kBubbles));
    EXPECT_EQ(bubbles.bubbles()[0].surface, 30.0f) << "the ambient burst landed in slot 0";
    EXPECT_EQ(bubbles.bubbles()[1].surface, 1000.0f);

    KRBubbleSystem fresh(device, "shaders");
    fresh.setRandomSource([] { return 0.5f; });
    ASSERT_TRUE(fresh.spawnTrailBubble({0, 0, 0}, 10.0f, {50, 0, -20}));
    const auto& trail = fresh.bubbles()[0];
    EXPECT_FLOAT_EQ(trail.size, 0.15f + 0.125f);
    EXPECT_FLOAT_EQ(trail.wobbleX, 0.3f + 0.25f + 5.0f);
    EXPECT_FLOAT_EQ(trail.wobbleZ, 0.3f + 0.25f + 2.0f);
}

TEST_F(Bubbles, ABubblePopsJustUnderItsSurfaceIntoARingOfTwoAndAHalfSeconds)
{
    std::vector<std::pair<glm::vec3, float>> pops;
    bubbles.onBubblePop = [&](const glm::vec3& at, float size) { pops.emplace_back(at, size); };
    bubbles.spawnBubbleBurstAt({0, 0, 0}, 10.0f, 1, 0.5f, 0.5f, 1.0f); // rises 12 units a second
    bubbles.update({0, 100, 0}, 0.5f, nullptr);
    bubbles.update({0, 100, 0}, 0.3166f, nullptr); // 9.8
    EXPECT_EQ(alive(), 1) << "0.2 under the surface";
    bubbles.update({0, 100, 0}, 0.01f, nullptr); // 9.92
    EXPECT_EQ(alive(), 0) << "popped 0.1 under the surface";
    ASSERT_EQ(pops.size(), 1u);
    EXPECT_EQ(pops[0].first.y, 10.0f) << "at the surface";
    EXPECT_EQ(pops[0].second, 0.5f);
    std::vector<glm::vec3> positions;
    std::vector<float> strengths;
    bubbles.getRippleData(positions, strengths);
    ASSERT_EQ(strengths.size(), 1u);
    EXPECT_FLOAT_EQ(strengths[0], (5.0f + 15.0f * 0.5f) * (0.1f + 0.1f * 0.5f));
    EXPECT_FLOAT_EQ(positions[0].x, pops[0].first.x);

    // The ring ages from the frame it was made in (0.01 s already).
    bubbles.update({0, 100, 0}, 2.48f, nullptr);
    bubbles.getRippleData(positions, strengths);
    EXPECT_EQ(strengths.size(), 1u) << "still ringing at 2.49 s";
    bubbles.update({0, 100, 0}, 0.02f, nullptr);
    bubbles.getRippleData(positions, strengths);
    EXPECT_TRUE(strengths.empty()) << "gone after 2.5 s";
}

TEST_F(Bubbles, MarineSnowFollowsTheDiverWrapsAtItsEdgeAndFadesOnSurfacing)
{
    const FlatWater water({100.0f});
    bubbles.enabled = true;
    bubbles.update({0, 0, 0}, 0.25f, &water); // under water: full presence at once
    ASSERT_TRUE(bubbles.motesActive());
    ASSERT_EQ(bubbles.motes().size(), KRBubbleSystem::kMotes);
    const glm::vec3 mote = bubbles.motes()[0].position;
    EXPECT_NEAR(glm::length(mote), 48.0f * std::cbrt(0.5f), 0.05f);

    // Step so that the mote lies 48.1 from the viewer: it wraps to the far side at 0.92 of that.
    const glm::vec3 viewer = mote + glm::vec3(48.1f, 0.0f, 0.0f);
    bubbles.update(viewer, 0.001f, &water);
    EXPECT_NEAR(glm::length(bubbles.motes()[0].position - viewer), 44.25f, 0.05f);
    EXPECT_GT(bubbles.motes()[0].position.x, viewer.x) << "on the opposite side";

    const glm::vec3 air(0.0f, 150.0f, 0.0f);
    for (int i = 0; i < 5; ++i) bubbles.update(air, 0.05f, &water);
    EXPECT_LT(bubbles.presence(), 0.4f) << "mostly gone after a quarter second";
    EXPECT_TRUE(bubbles.motesActive());
    for (int i = 0; i < 20; ++i) bubbles.update(air, 0.05f, &water);
    EXPECT_FALSE(bubbles.motesActive());

    const glm::vec3 elsewhere(500.0f, 0.0f, 500.0f);
    bubbles.update(elsewhere, 0.25f, &water);
    ASSERT_TRUE(bubbles.motesActive());
    for (const auto& m : bubbles.motes()) ASSERT_LE(glm::length(m.position - elsewhere), 48.0f) << "re-seeded";
}

TEST_F(Bubbles, MotesAndBubblesAreOneInstancedDrawEach)
{
    const FlatWater water({100.0f});
    bubbles.spawnBubbleBurstAt({0, 0, -20}, 90.0f, 3, 0.3f, 0.6f, 2.0f);
    bubbles.update({0, 0, 0}, 0.25f, &water);
    for (const auto& buffer : device.buffers) {
        if (buffer->label == "Bubble quad vertices") { EXPECT_EQ(buffer->bytes.size(), 80u); }
        if (buffer->label == "Bubble quad indices") { EXPECT_EQ(buffer->bytes.size(), 24u); }
    }
    Camera camera({0.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.5f, 1000.0f);
    bubbles.render(&camera, 1.0f);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[0].instanceCount, int(KRBubbleSystem::kMotes)) << "the snow first";
    EXPECT_EQ(device.draws[1].instanceCount, 3);
    EXPECT_EQ(device.draws[1].indexCount, 6);
    const KRRhiPipelineDesc& pipeline = device.draws[1].pipeline;
    EXPECT_EQ(pipeline.layout.buffers[1].step, KRRhiPerInstance);
    ASSERT_TRUE(pipeline.fixedFunction.has_value());
    EXPECT_FALSE(pipeline.fixedFunction->depth.write);
    EXPECT_EQ(pipeline.fixedFunction->srcColor, KRRhiBlendFactor::SrcAlpha);
    const auto* program = device.programs.back();
    EXPECT_EQ(program->last("isMote"), std::vector<float>{0.0f}) << "set back after the snow";
}

TEST_F(Bubbles, AFailedProgramIsLoggedAtEveryTryAndNothingIsDrawn)
{
    device.refuseProgramsNaming = "bubble";
    testing::internal::CaptureStdout();
    bubbles.update({0, 0, 0}, 0.1f, nullptr);
    bubbles.update({0, 0, 0}, 0.1f, nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string line = "Failed to create bubble shader: ";
    const std::size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << "tried again";
    EXPECT_FALSE(bubbles.gpuReady());
    bubbles.spawnBubbleBurstAt({0, 0, 0}, 10.0f, 2, 0.2f, 0.4f, 1.0f);
    Camera camera({0.0f, 0.0f, 5.0f}, 1.0f, 1.0f, 0.5f, 1000.0f);
    bubbles.render(&camera, 0.0f);
    EXPECT_TRUE(device.draws.empty());
}

} // namespace bubble_system_test
