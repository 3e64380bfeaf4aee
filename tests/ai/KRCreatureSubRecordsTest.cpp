#include "ai/KRHoldFountainSpec.h"
#include "ai/KRKillType.h"
#include "ai/KRMotionTrailStyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

std::vector<KRKillType> weighted(std::initializer_list<float> weights)
{
    std::vector<KRKillType> types;
    for (float weight : weights) types.push_back({"clip" + std::to_string(types.size()), "", KRKillType::Then::Feed, weight});
    return types;
}

} // namespace

TEST(KRKillType, PickWalksThePositiveWeights)
{
    struct Case {
        std::vector<KRKillType> types;
        float u;
        int index;
    };
    const Case cases[] = {
        {weighted({0, 2, 2}), 0.4f, 1},
        {weighted({0, 2, 2}), 0.6f, 2},
        {weighted({0, 2, 2}), 0.0f, 1},
        {weighted({0, 2, 2}), 1.0f, 2},
        {weighted({2, 2, 0}), 1.0f, 1},
        {weighted({0, 0, 0}), 0.5f, -1},
        {{}, 0.5f, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRKillType::pick(c.types, c.u), c.index) << "u " << c.u;
    }
}

TEST(KRKillType, ParseKeepsUsableEntriesInOrder)
{
    testing::internal::CaptureStdout();
    const std::vector<KRKillType> types = KRKillType::parse(json::parse(R"({"killTypes": [
        {"animation": "bite", "victimAnimation": "fall", "then": "ragdoll", "weight": 2},
        {"animation": ""}, 7, {"animation": "toss", "then": "eat"}, {"animation": "rip", "weight": -1},
        {"animation": "gulp", "then": "despawn"}]})"), "Rex");
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0], (KRKillType{"bite", "fall", KRKillType::Then::Ragdoll, 2.0f}));
    EXPECT_EQ(types[1], (KRKillType{"gulp", "", KRKillType::Then::Despawn, 1.0f}));
    EXPECT_THAT(log, testing::HasSubstr("[AI] Rex: a killTypes entry with no animation; skipped\n"));
    EXPECT_THAT(log, testing::HasSubstr("[AI] Rex: killTypes 'toss' has then 'eat' (feed, ragdoll or despawn); skipped\n"));
    EXPECT_THAT(log, testing::HasSubstr("[AI] Rex: killTypes 'rip' has a negative weight; skipped\n"));
    EXPECT_STREQ(KRKillType::thenName(KRKillType::Then::Feed), "feed");
}

TEST(KRHoldFountainSpec, ParseLimitsAndFountainOverTime)
{
    testing::internal::CaptureStdout();
    const KRHoldFountainSpec limited =
        KRHoldFountainSpec::parse(json::parse(R"({"bloodFountain": {"seconds": 20, "height": -1, "rate": 5000}})"), "Rex");
    const KRHoldFountainSpec notObject = KRHoldFountainSpec::parse(json::parse(R"({"bloodFountain": 3})"), "Rex");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(limited, (KRHoldFountainSpec{10.0f, 0.0f, 1200.0f}));
    EXPECT_EQ(notObject, KRHoldFountainSpec{});
    EXPECT_THAT(log, testing::HasSubstr("[ClassicAI] 'Rex' victimBody.bloodFountain is not an object; no fountain\n"));

    const KRHoldFountainSpec spec{4.0f, 4.0f, 300.0f};
    EXPECT_FLOAT_EQ(spec.dropletsPerSecond(0.0f), 300.0f);
    EXPECT_FLOAT_EQ(spec.strength(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(spec.strength(3.0f), 0.5f);
    EXPECT_FLOAT_EQ(spec.dropletsPerSecond(4.0f), 0.0f);
    EXPECT_FLOAT_EQ(spec.dropletsPerSecond(-0.1f), 0.0f);
    // Half a pulse on, the spray is at its 12 % floor of the fading rate.
    EXPECT_NEAR(spec.dropletsPerSecond(1.0f / 3.6f), 0.12f * std::sqrt(1.0f - 1.0f / 14.4f) * 300.0f, 1e-3);
    EXPECT_FLOAT_EQ((KRHoldFountainSpec{4.0f, 0.0f, 300.0f}).dropletsPerSecond(1.0f), 0.0f);
}

TEST(KRMotionTrailStyle, ReadsTheTrailObject)
{
    const KRMotionTrailStyle style = KRMotionTrailStyle::fromArgs(json::parse(R"({"trail": {
        "enabled": false, "vertices": [3, -1, 2.5, "x", 9], "color": [2, 0.5, -1],
        "width": -3, "lifetime": 9, "opacity": 6}})"));
    EXPECT_FALSE(style.enabled);
    EXPECT_EQ(style.vertices, (std::vector<std::int32_t>{3, 9}));
    EXPECT_TRUE(style.hasColor);
    EXPECT_EQ(style.color, glm::vec3(1.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(style.width, 0.0f);
    EXPECT_FLOAT_EQ(style.lifetime, 5.0f);
    EXPECT_FLOAT_EQ(style.opacity, 4.0f);
    EXPECT_EQ(KRMotionTrailStyle::fromArgs(json::parse(R"({"trail": {"color": [1, 1]}})")), KRMotionTrailStyle{});
    EXPECT_EQ(KRMotionTrailStyle::fromArgs(json::parse(R"({"trail": "red"})")), KRMotionTrailStyle{});
}
