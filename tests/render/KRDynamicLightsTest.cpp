// The frame's eight brightest lights by score, in order, and the kind codes shaders read.
#include "render/core/KRDynamicLights.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

KRLightSource lamp(float x, float intensity = 1.0f)
{
    KRLightSource light;
    light.position = {x, 0.0f, 0.0f};
    light.intensity = intensity;
    light.range = 10.0f;
    light.innerConeDegrees = 10.0f;
    light.outerConeDegrees = 20.0f;
    return light;
}

class DynamicLights : public testing::Test {
protected:
    void SetUp() override
    {
        KRDynamicLights::g_held.clear();
        KRDynamicLights::g_cameraPos = glm::vec3(0.0f);
    }
    void TearDown() override { KRDynamicLights::clear(); }
};

TEST_F(DynamicLights, OfNineEqualLightsTheNinthIsLeftOut)
{
    for (int i = 0; i < 9; ++i) {
        KRDynamicLights::add(lamp(100.0f));
        KRDynamicLights::g_held.back().color = glm::vec3(float(i));
    }
    KRDynamicLights::select();
    ASSERT_EQ(KRDynamicLights::g_count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(KRDynamicLights::g_color[i], glm::vec3(float(i)));
    }
}

TEST_F(DynamicLights, BrighterScoresComeFirstAndNearLightsCountAsRangePlusOne)
{
    KRDynamicLights::add(lamp(50.0f, 1.0f));  // 1 x 10 / 40
    KRDynamicLights::add(lamp(5.0f, 1.0f));   // inside its range: 1 x 10 / 1
    KRDynamicLights::add(lamp(11.0f, 2.0f));  // 2 x 10 / max(1, 1)
    KRDynamicLights::select();
    ASSERT_EQ(KRDynamicLights::g_count, 3);
    EXPECT_FLOAT_EQ(KRDynamicLights::score(lamp(5.0f), glm::vec3(0.0f)), 10.0f);
    EXPECT_EQ(KRDynamicLights::g_pos[0].x, 11.0f);
    EXPECT_EQ(KRDynamicLights::g_pos[1].x, 5.0f);
    EXPECT_EQ(KRDynamicLights::g_pos[2].x, 50.0f);
    EXPECT_EQ(KRDynamicLights::g_color[0], glm::vec3(2.0f));
    EXPECT_NEAR(KRDynamicLights::g_params[0].y, std::cos(10.0f * 0.017453292f), 1e-6f);

    // An emptied list selects nothing but leaves the arrays as they were.
    KRDynamicLights::clear();
    KRDynamicLights::select();
    EXPECT_EQ(KRDynamicLights::g_count, 0);
    EXPECT_EQ(KRDynamicLights::g_pos[0].x, 11.0f);
}

TEST_F(DynamicLights, KindCodesAndRefusedLights)
{
    KRLightSource spot = lamp(1.0f);
    spot.kind = 1;
    spot.castsShadow = true;
    KRLightSource shadowed = lamp(1.0f);
    shadowed.castsShadow = true;
    KRLightSource dark = lamp(1.0f, 0.0f);
    KRLightSource flat = lamp(1.0f);
    flat.direction = glm::vec3(0.0f);
    flat.outerConeDegrees = 5.0f; // narrower than its inner cone
    for (const KRLightSource& light : {spot, shadowed, dark, flat}) {
        KRDynamicLights::add(light);
    }
    ASSERT_EQ(KRDynamicLights::g_held.size(), 3u);
    EXPECT_EQ(KRDynamicLights::g_held[2].direction, glm::vec3(0.0f, 0.0f, -1.0f));
    EXPECT_FLOAT_EQ(KRDynamicLights::g_held[2].outerConeDegrees, 10.01f);
    KRDynamicLights::select();
    EXPECT_EQ(KRDynamicLights::g_params[0].w, 1.0f);
    EXPECT_EQ(KRDynamicLights::g_params[1].w, 2.0f);
    EXPECT_EQ(KRDynamicLights::g_params[2].w, 0.0f);
}

} // namespace
