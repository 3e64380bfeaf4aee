// Ambient areas and random sounds of a loaded resource file: row counts clamped at load, the
// countdown range (also for huge frequencies), the night rule, placement around the listener.
#include "audio/core/KRAudioSource.h"
#include "ScopedTextureDevice.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/ModelDeviceScope.h"
#include "support/LegacyRscWriter.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <climits>

namespace {

using krtest::LegacyRscWriter;
using testing::HasSubstr;
using testing::Not;

LegacyRscWriter::AmbientArea areaWithRows(std::int32_t rsfxCount, std::int32_t frequency, std::uint16_t rowFlags = 0,
                                  std::int32_t soundIndex = 0)
{
    LegacyRscWriter::AmbientArea result;
    result.samples = {1, 2, 3, 4};
    result.rsfxCount = rsfxCount;
    result.volume = 192;
    for (int row = 0; row < 16; ++row) {
        result.rows.push_back({soundIndex, 128, frequency, static_cast<std::uint16_t>(row == 0 ? 3 : 0), rowFlags});
    }
    return result;
}

struct AreaFixture : testing::Test {
    krtest::TempDirectory folder;
    krtest::ScopedTextureDevice textures;
    krtest::ModelDeviceScope models;   // the world models' drawable geometry
    std::string log;

    std::unique_ptr<V2MapRscFile> load(const std::vector<LegacyRscWriter::AmbientArea>& areas)
    {
        LegacyRscWriter writer(0);
        writer.randomSound({5, 6, 7, 8});
        for (const auto& a : areas) {
            writer.ambientArea(a);
        }
        testing::internal::CaptureStdout();
        auto rsc = std::make_unique<V2MapRscFile>(textures.device, KRMapType::V2, writer.writeTo(folder / "A.RSC").string(),
                                                  folder.path().string());
        log = testing::internal::GetCapturedStdout();
        return rsc;
    }
};

TEST_F(AreaFixture, RowCountsOutsideTheTableAreClampedWithAMessage)
{
    const auto rsc = load({areaWithRows(40, 10), areaWithRows(-3, 10), areaWithRows(16, 10)});
    EXPECT_EQ(rsc->getAmbientArea(0)->rsfxCount, 16);
    EXPECT_EQ(rsc->getAmbientArea(1)->rsfxCount, 0);
    EXPECT_EQ(rsc->getAmbientArea(2)->rsfxCount, 16);
    EXPECT_THAT(log, HasSubstr("[Audio] Ambient area 0 has out-of-range RSFXCount=40, clamping to [0,16]"));
    EXPECT_THAT(log, HasSubstr("[Audio] Ambient area 1 has out-of-range RSFXCount=-3, clamping to [0,16]"));
    EXPECT_THAT(log, HasSubstr("[Audio] Ambient area 1: no random sounds, env=3 (Mountain)"));
    EXPECT_THAT(log, HasSubstr("[Audio] Ambient area 2: RSFXCount=16, RFreq=10, env=3 (Mountain), initial timer="));
    EXPECT_THAT(log, Not(HasSubstr("Ambient area 2 has out-of-range")));
    EXPECT_FLOAT_EQ(rsc->getAmbientAreaVolumeScale(0), 1.5f);
    EXPECT_FLOAT_EQ(rsc->getAmbientAreaVolumeScale(7), 1.0f);
    EXPECT_EQ(rsc->getAmbientEnvironment(7), 0u);
}

TEST_F(AreaFixture, TimersFallInHalfToOneAndAHalfFrequencies)
{
    struct Case {
        std::int32_t rsfxCount, frequency;
        std::int64_t low, high;   // milliseconds, high exclusive
    };
    const Case cases[] = {
        {3, 0, 15000, 45000},          // no frequency: 30 s
        {3, -5, 15000, 45000},
        {0, 8, 15000, 45000},          // no rows: 30 s
        {2, 8, 4000, 12000},
        {2, 1, 0, 1000},
        {2, INT_MAX, INT_MAX, INT_MAX + 1LL},   // beyond the int range: capped, no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rsfxCount << " rows every " << c.frequency);
        const auto rsc = load({areaWithRows(c.rsfxCount, c.frequency)});
        for (int draw = 0; draw < 20; ++draw) {
            const std::int32_t timer = rsc->getAmbientArea(0)->timerMs;
            EXPECT_GE(timer, c.low);
            EXPECT_LT(timer, c.high);
            rsc->seedRandomSounds(static_cast<std::uint32_t>(draw));
            if (c.rsfxCount != 0) {
                rsc->resetRandomSoundTimer(0);
            }
        }
    }
    load({areaWithRows(2, INT_MAX)});
    EXPECT_THAT(log, HasSubstr("(range: 1073741823000-3221225470000ms)"));
}

TEST_F(AreaFixture, CountdownMakesTheAreaReadyAndAResetStartsItAgain)
{
    const auto rsc = load({areaWithRows(2, 4), areaWithRows(0, 4)});
    EXPECT_FALSE(rsc->isRandomSoundReady(0));
    rsc->updateRandomSoundTimer(0, 1.0);
    EXPECT_FALSE(rsc->isRandomSoundReady(0));
    rsc->updateRandomSoundTimer(0, 5.0);
    EXPECT_TRUE(rsc->isRandomSoundReady(0));
    const std::int32_t expired = rsc->getAmbientArea(0)->timerMs;
    rsc->updateRandomSoundTimer(0, 1e12);   // a run-away frame time changes nothing once expired
    EXPECT_EQ(rsc->getAmbientArea(0)->timerMs, expired);
    rsc->resetRandomSoundTimer(0);
    EXPECT_GE(rsc->getAmbientArea(0)->timerMs, 2000);
    EXPECT_LT(rsc->getAmbientArea(0)->timerMs, 6000);

    rsc->updateRandomSoundTimer(1, 100.0);
    EXPECT_FALSE(rsc->isRandomSoundReady(1));   // no rows: never ready
    rsc->updateRandomSoundTimer(9, 1.0);
    EXPECT_FALSE(rsc->isRandomSoundReady(9));
    EXPECT_EQ(rsc->getRandomAudioFromPool(9, 0, {}, nullptr, 500), nullptr);
}

TEST_F(AreaFixture, NightPlaysOnlyRowsWithoutFlagsAndBadSoundIndexesGiveNothing)
{
    const auto rsc = load({areaWithRows(4, 5, 1), areaWithRows(4, 5, 0, 7), areaWithRows(4, 5, 0, -1)});
    EXPECT_EQ(rsc->getRandomAudioFromPool(0, 2, {}, nullptr, 500), nullptr);
    EXPECT_NE(rsc->getRandomAudioFromPool(0, 0, {}, nullptr, 500), nullptr);
    EXPECT_NE(rsc->getRandomAudioFromPool(0, 1, {}, nullptr, 500), nullptr);
    EXPECT_EQ(rsc->getRandomAudioFromPool(1, 0, {}, nullptr, 500), nullptr);
    EXPECT_EQ(rsc->getRandomAudioFromPool(2, 0, {}, nullptr, 500), nullptr);
}

TEST_F(AreaFixture, RandomSoundsArePlacedAroundTheListenerWithinTheRange)
{
    const auto rsc = load({areaWithRows(3, 5)});
    const glm::vec3 listener{1000.0f, 50.0f, -300.0f};
    struct Case {
        float range;
        float nearest, farthest;
    };
    const Case cases[] = {{100.0f, 160.0f, 160.0f}, {170.0f, 160.0f, 170.0f}, {600.0f, 160.0f, 600.0f},
                          {99999.0f, 160.0f, 3200.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        rsc->seedRandomSounds(12345);
        int middleBand = 0;
        for (int i = 0; i < 200; ++i) {
            const auto source = rsc->getRandomAudioFromPool(0, 0, listener, nullptr, c.range);
            ASSERT_NE(source, nullptr);
            const glm::vec3 position = source->getPosition();
            const float distance = glm::length(glm::vec2(position.x - listener.x, position.z - listener.z));
            EXPECT_GE(distance, c.nearest - 0.01f);
            EXPECT_LE(distance, c.farthest + 0.01f);
            EXPECT_GE(position.y, listener.y + 1.0f / 0.1162f - 0.01f);
            EXPECT_LE(position.y, listener.y + 5.0f / 0.1162f + 0.01f);
            middleBand += distance >= 192.0f && distance <= 480.0f ? 1 : 0;
            EXPECT_FLOAT_EQ(source->getGain(), 128.0f / 256.0f * 0.825f);
            EXPECT_FLOAT_EQ(source->getClampDistance(), 32.0f);
            EXPECT_FLOAT_EQ(source->getMaxDistance(), 3200.0f);
            EXPECT_FALSE(source->isLooped());
            EXPECT_FLOAT_EQ(source->getDistanceReverb().startDistance, 96.0f);
            EXPECT_FLOAT_EQ(source->getDistanceReverb().endDistance, 448.0f);
        }
        if (c.range >= 600.0f) {
            EXPECT_NEAR(middleBand, 130, 25);   // 65 per cent in the middle band
        }
    }
    // The same seed places the same way.
    rsc->seedRandomSounds(77);
    const glm::vec3 first = rsc->getRandomAudioFromPool(0, 0, listener, nullptr, 800)->getPosition();
    rsc->seedRandomSounds(77);
    EXPECT_EQ(rsc->getRandomAudioFromPool(0, 0, listener, nullptr, 800)->getPosition(), first);
}

} // namespace
