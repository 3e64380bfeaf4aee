#include "audio/core/DistantVoice.h"
#include "audio/core/KRAudioSource.h"

#include "legacy/libZQ2Sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace {

std::shared_ptr<libZQ2::Sound> soundOf(std::uint16_t channels, std::uint32_t frequency, std::size_t samples)
{
    auto sound = std::make_shared<libZQ2::Sound>();
    if (channels > 0 && frequency > 0 && samples > 0) {
        sound->setWaveData(16, channels, static_cast<std::uint32_t>(samples * 2), frequency,
                           std::vector<std::int16_t>(samples, 100));
    }
    return sound;
}

std::shared_ptr<KRAudioSource> playable()
{
    return std::make_shared<KRAudioSource>(soundOf(1, 22050, 2205), KRAudioSource::Low, false);
}

} // namespace

TEST(KRAudioSource, OnlyASoundWithSamplesRateAndOneOrTwoChannelsPlays)
{
    struct Case {
        const char* name;
        std::shared_ptr<libZQ2::Sound> sound;
        bool valid;
        bool warns;
    };
    const Case cases[] = {
        {"null sound", nullptr, false, false},
        {"empty sound", soundOf(0, 0, 0), false, true},
        {"three channels", soundOf(3, 22050, 300), false, true},
        {"mono", soundOf(1, 22050, 2205), true, false},
        {"stereo", soundOf(2, 11025, 2205), true, false},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        KRAudioSource source(c.sound, KRAudioSource::Normal, true);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(source.isValid(), c.valid) << c.name;
        EXPECT_EQ(printed.find("[AudioSource] WARNING: sound has no data") != std::string::npos, c.warns) << c.name;
        source.play();
        EXPECT_EQ(source.isPlaying(), c.valid) << c.name;
        source.stop();
        EXPECT_FALSE(source.isPlaying()) << c.name;
    }
    EXPECT_DOUBLE_EQ(KRAudioSource(soundOf(2, 11025, 2205), KRAudioSource::Low, false).durationSeconds(),
                     2205.0 / 2 / 11025);
}

TEST(KRAudioSource, SettersStoreWhatTheyAreGiven)
{
    const auto source = playable();
    EXPECT_EQ(source->getCategory(), KRAudioSource::Category::Effects);
    EXPECT_FLOAT_EQ(source->getClampDistance(), 32.0f);
    EXPECT_FLOAT_EQ(source->getMaxDistance(), 500.0f);
    EXPECT_FLOAT_EQ(source->getRolloffFactor(), 2.0f);
    EXPECT_FALSE(source->isInverseDistanceModel());
    EXPECT_FALSE(source->getDistanceReverb().enabled);

    source->setCategory(KRAudioSource::Category::Creatures);
    source->setClampDistance(20);
    source->setMaxDistance(1500);
    source->setRolloffFactor(3.5f);   // not limited
    source->setInverseDistanceModel(true);
    source->setPosition(1.0f, 2.0f, 3.0f);
    source->setLooped(true);
    source->setPriority(KRAudioSource::High);
    EXPECT_EQ(source->getCategory(), KRAudioSource::Category::Creatures);
    EXPECT_FLOAT_EQ(source->getClampDistance(), 20.0f);
    EXPECT_FLOAT_EQ(source->getMaxDistance(), 1500.0f);
    EXPECT_FLOAT_EQ(source->getRolloffFactor(), 3.5f);
    EXPECT_TRUE(source->isInverseDistanceModel());
    EXPECT_EQ(source->getPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(source->isLooped());
    EXPECT_EQ(source->getPriority(), KRAudioSource::High);

    source->setDistanceReverb(-5.0f, 0.0f, 0.5f, 2.0f, -1.0f, 0.3f);
    const KRAudioSource::DistanceReverb& reverb = source->getDistanceReverb();
    EXPECT_FLOAT_EQ(reverb.startDistance, 0.0f);
    EXPECT_FLOAT_EQ(reverb.endDistance, 1.0f);
    EXPECT_EQ(reverb.weights, (std::array<float, 4>{0.5f, 1.0f, 0.0f, 0.3f}));
    EXPECT_TRUE(reverb.enabled);
    source->setDistanceReverb(10.0f, 400.0f, 0.0f, 0.5f, 0.5f, 0.5f);
    EXPECT_FALSE(source->getDistanceReverb().enabled);

    for (int category = 0; category <= 6; ++category) {
        const char* expected[] = {"Effects", "Ambience", "Creatures", "Weapons", "Player", "Interface", "Unknown"};
        EXPECT_STREQ(KRAudioSource::categoryName(static_cast<KRAudioSource::Category>(category)), expected[category]);
    }
}

// Both gain setters share one warning per process: run alone, as ctest runs each test.
TEST(KRAudioSource, GainAboveOneIsCappedWithOneWarning)
{
    const auto source = playable();
    testing::internal::CaptureStdout();
    source->setGain(0.4f);
    EXPECT_FLOAT_EQ(source->getGain(), 0.4f);
    source->setGain(1.5f);
    EXPECT_FLOAT_EQ(source->getGain(), 1.0f);
    source->setNoDistance(2.0f);
    EXPECT_FLOAT_EQ(source->getGain(), 1.0f);
    EXPECT_TRUE(source->isNoDistance());
    source->setGain(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(source->getGain(), 1.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[Audio] setGain called with gain 1.5 — the mix is tuned under a 1.0 ceiling, so values above "
                       "it are a no-op (and would flatten distance attenuation on positional sources). Clamping. "
                       "Further occurrences are not logged.\n");
}

TEST(KRAudioSource, PlayAndStopFromAWorkerAreSeenEverywhere)
{
    const auto source = playable();
    std::thread([&] { source->play(); }).join();
    EXPECT_TRUE(source->isPlaying());
    std::thread([&] { source->stop(); }).join();
    EXPECT_FALSE(source->isPlaying());
}

TEST(KRAudioSource, ListenerAxesAreUnitAndSquare)
{
    struct Case {
        glm::vec3 forward, up;
        glm::vec3 expectForward, expectRight, expectUp;
    };
    const Case cases[] = {
        {{0, 0, -2}, {0, 3, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},          // degenerate: the defaults
        {{1, 0, 0}, {0.5f, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},        // up squared to forward
        {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},           // up along forward: right falls back
    };
    for (const Case& c : cases) {
        KRAudioSource::setListener({5, 6, 7}, c.forward, c.up);
        const KRAudioSource::Listener listener = KRAudioSource::getListener();
        EXPECT_EQ(listener.position, glm::vec3(5, 6, 7));
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(listener.forward[axis], c.expectForward[axis], 1e-5f);
            EXPECT_NEAR(listener.right[axis], c.expectRight[axis], 1e-5f);
            EXPECT_NEAR(listener.up[axis], c.expectUp[axis], 1e-5f);
        }
    }
    KRAudioSource::setListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
}

TEST(DistantVoice, LandscapeReverbAndTravelTime)
{
    const auto source = playable();
    DistantVoice::applyLandscape(*source, 96.0f, 0.4f);
    const KRAudioSource::DistanceReverb& reverb = source->getDistanceReverb();
    EXPECT_FLOAT_EQ(reverb.startDistance, 96.0f);
    EXPECT_FLOAT_EQ(reverb.endDistance, 448.0f);
    EXPECT_EQ(reverb.weights, (std::array<float, 4>{0.4f, 0.45f, 0.15f, 0.85f}));

    KRAudioSource::setListener({100, 0, 0}, {0, 0, -1}, {0, 1, 0});
    EXPECT_DOUBLE_EQ(DistantVoice::propagationDelayTo({100, 0, 0}), 0.0);
    EXPECT_NEAR(DistantVoice::propagationDelayTo({100 + 2951.8071f, 0, 0}), 1.0, 1e-6);
    EXPECT_NEAR(DistantVoice::propagationDelayTo({100, 300, 400}), 500.0 / 2951.8071, 1e-9);
    KRAudioSource::setListener({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
}
