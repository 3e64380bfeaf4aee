#include "ai/AudioAlertManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const glm::vec3 kOrigin(0.0f);

AudioAlertManager withGunshot(float radius, double time = 0.0)
{
    AudioAlertManager alerts;
    alerts.triggerCustomAlert(kOrigin, radius, 1.0f, 5.0f, AudioAlertType::Gunshot, time);
    return alerts;
}

} // namespace

TEST(AudioAlertManager, TheThirtyThirdAlertDropsTheOldest)
{
    AudioAlertManager alerts;
    for (int i = 0; i < 33; ++i) {
        alerts.triggerCustomAlert(glm::vec3(float(i), 0, 0), 10.0f, 1.0f, 5.0f, AudioAlertType::Footstep, double(i));
    }
    ASSERT_EQ(alerts.alerts().size(), 32u);
    EXPECT_EQ(alerts.alerts().front().position.x, 1.0f);
    EXPECT_EQ(alerts.alerts().back().position.x, 32.0f);
    for (std::size_t i = 1; i < alerts.alerts().size(); ++i) {
        EXPECT_EQ(alerts.alerts()[i].id, alerts.alerts()[i - 1].id + 1);
    }
}

// The sound front travels at 50 units a second: an alert is heard only once it arrived.
TEST(AudioAlertManager, SoundFrontAndStrength)
{
    const AudioAlertManager alerts = withGunshot(80.0f);
    struct Case {
        float distance;
        double now;
        bool heard;
        float strength;
    };
    const Case cases[] = {
        {50.0f, 1.0, true, (1.0f - 1.0f / 5.0f) * (1.0f - 50.0f / 80.0f)},
        {51.0f, 1.0, false, (1.0f - 1.0f / 5.0f) * (1.0f - 51.0f / 80.0f)},
        {80.0f, 1.6, true, 0.0f},     // exactly at the radius: listed, no strength
        {80.5f, 4.0, false, 0.0f},
        {0.0f, 0.0, true, 1.0f},
        {10.0f, 5.0, false, 0.0f},    // expired
    };
    for (const Case& c : cases) {
        const glm::vec3 listener(0.0f, 0.0f, c.distance);
        EXPECT_EQ(alerts.getAlertsAt(listener, c.now).size(), c.heard ? 1u : 0u) << c.distance << " at " << c.now;
        EXPECT_NEAR(alerts.getTotalIntensityAt(listener, c.now), c.strength, 1e-6) << c.distance << " at " << c.now;
    }
}

TEST(AudioAlertManager, TypedAlertsScaleFromTheirDefaults)
{
    struct Case {
        AudioAlertType type;
        float radiusScale, loudness;
        float radius, intensity, duration;
    };
    const Case cases[] = {
        {AudioAlertType::Gunshot, 1.0f, 1.0f, 80.0f, 1.0f, 5.0f},
        {AudioAlertType::Footstep, 2.0f, 2.0f, 32.0f, 0.6f, 1.2f},
        {AudioAlertType::Running, 1.0f, 2.0f, 30.0f, 1.0f, 1.5f},   // intensity capped at 1
        {AudioAlertType::CreatureVoiceQuiet, 1.0f, 1.0f, 25.0f, 0.6f, 2.0f},
        {AudioAlertType(9), 2.0f, 1.5f, 30.0f, 0.75f, 1.0f},
        {AudioAlertType(-1), 1.0f, 1.0f, 10.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        AudioAlertManager alerts;
        alerts.triggerAlert(kOrigin, c.type, 0.0, c.radiusScale, c.loudness);
        ASSERT_EQ(alerts.alerts().size(), 1u);
        const AudioAlert& alert = alerts.alerts()[0];
        EXPECT_FLOAT_EQ(alert.radius, c.radius) << int(c.type);
        EXPECT_FLOAT_EQ(alert.intensity, c.intensity) << int(c.type);
        EXPECT_FLOAT_EQ(alert.duration, c.duration) << int(c.type);
        EXPECT_EQ(alert.type, c.type);
        EXPECT_FLOAT_EQ(alert.speed, 50.0f);
    }
}

TEST(AudioAlertManager, DirectionsAndRefusedValues)
{
    AudioAlertManager alerts;
    const glm::vec3 tiny(0.00005f, 0.0f, 0.0f);
    const glm::vec3 along(0.0f, 3.0f, 4.0f);
    alerts.triggerCustomAlert(kOrigin, 10.0f, 1.0f, 1.0f, AudioAlertType::Gunshot, 0.0, &tiny);
    alerts.triggerCustomAlert(kOrigin, 10.0f, 1.0f, 1.0f, AudioAlertType::Gunshot, 0.0, &along);
    EXPECT_EQ(alerts.alerts()[0].direction, glm::vec3(0.0f));
    EXPECT_EQ(alerts.alerts()[1].direction, glm::vec3(0.0f, 0.6f, 0.8f));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    testing::internal::CaptureStdout();
    alerts.triggerCustomAlert(glm::vec3(0.0f, nan, 0.0f), 10.0f, 1.0f, 1.0f, AudioAlertType::Gunshot, 0.0);
    alerts.triggerCustomAlert(kOrigin, 10.0f, nan, 1.0f, AudioAlertType::Gunshot, 0.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "AudioAlertManager: Attempted to create alert with invalid position (NaN)\n"
              "AudioAlertManager: Attempted to create alert with invalid parameters (NaN)\n");
    EXPECT_EQ(alerts.alerts().size(), 2u);
}

TEST(AudioAlertManager, UpdateExpiresInOrderAndStrongestWins)
{
    AudioAlertManager alerts;
    alerts.triggerCustomAlert(kOrigin, 100.0f, 0.5f, 1.0f, AudioAlertType::Footstep, 0.0);
    alerts.triggerCustomAlert(kOrigin, 100.0f, 0.9f, 3.0f, AudioAlertType::Gunshot, 0.0);
    alerts.triggerCustomAlert(kOrigin, 100.0f, 0.9f, 3.0f, AudioAlertType::Running, 0.0);
    alerts.triggerCustomAlert(kOrigin, 100.0f, 0.2f, 5.0f, AudioAlertType::CreatureVoice, 0.0);
    EXPECT_EQ(alerts.getStrongestAlertAt(kOrigin, 0.5)->type, AudioAlertType::Gunshot) << "the first on a tie";
    EXPECT_FLOAT_EQ(alerts.getTotalIntensityAt(kOrigin, 0.5), 1.0f);
    alerts.update(1.0);
    ASSERT_EQ(alerts.alerts().size(), 3u);
    EXPECT_EQ(alerts.alerts()[0].type, AudioAlertType::Gunshot);
    alerts.update(4.0);
    ASSERT_EQ(alerts.alerts().size(), 1u);
    EXPECT_EQ(alerts.alerts()[0].type, AudioAlertType::CreatureVoice);
    EXPECT_EQ(alerts.getStrongestAlertAt(glm::vec3(200.0f), 4.0), nullptr);
}

TEST(AudioAlertManager, BadWeatherShrinksHearing)
{
    AudioAlertManager alerts;
    EXPECT_FLOAT_EQ(alerts.weatherFactor(), 1.0f);
    testing::internal::CaptureStdout();
    alerts.configureWeatherHearing(0.4f, 3.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Audio] Weather hearing reduction configured: 0.4 at intensity 3\n");
    alerts.triggerAlert(kOrigin, AudioAlertType::Gunshot, 0.0);
    EXPECT_FLOAT_EQ(alerts.alerts()[0].radius, 32.0f);
    testing::internal::CaptureStdout();
    alerts.configureWeatherHearing(-1.0f, 0.5f);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(alerts.weatherFactor(), 0.5f);
}
