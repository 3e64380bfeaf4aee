#include "ai/KRCreatureVoiceProfile.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KRCreatureVoiceProfile, VoicesScaleWithWeight)
{
    struct Case {
        CreatureVoice profile;
        float weight;
        int clamp;
        float rolloff;
        float gain;
        float mix;
    };
    const Case cases[] = {
        {CreatureVoice::CLIP, 0.05f, 20, 1.0f, 1.0f, 0.3f},     // 36 × 0.1^0.25: lighter than 0.1 counts as 0.1
        {CreatureVoice::CLIP, 1.0f, 36, 1.0f, 1.0f, 0.3f},
        {CreatureVoice::ROAR, 4.0f, 101, 0.75f / std::pow(4.0f, 0.55f), 0.85f, 0.4f},
        {CreatureVoice::ROAR, 0.1f, 40, 1.2f, 0.85f, 0.4f},      // 2.66 held to 1.2
        {CreatureVoice::ROAR, 10000.0f, 150, 0.18f, 0.85f, 0.4f},
        {CreatureVoice::DEATH, 1.0f, 56, 0.95f, 1.0f, 0.4f},
        {CreatureVoice::ATTACK, 1.0f, 64, 1.0f, 1.0f, 0.4f},
        {CreatureVoice::JUMP, 0.1f, 16, 1.0f, 1.0f, 0.25f},      // 30 × 0.56 held to 16
    };
    for (const Case& c : cases) {
        const KRCreatureVoiceProfile::Voice voice = KRCreatureVoiceProfile::voice(c.profile, c.weight, 812.7f);
        EXPECT_EQ(voice.clampDistance, c.clamp) << int(c.profile) << " weight " << c.weight;
        EXPECT_NEAR(voice.rolloff, c.rolloff, 1e-5) << int(c.profile) << " weight " << c.weight;
        EXPECT_FLOAT_EQ(voice.gain, c.gain);
        EXPECT_FLOAT_EQ(voice.landscapeMix, c.mix);
        EXPECT_EQ(voice.maxDistance, 812);
    }
}

TEST(KRCreatureVoiceProfile, MovementSoundsAndClipRange)
{
    struct Case {
        float weight, audioMaxDistance;
        bool set;
        float maxDistance, clamp, gain, rolloff, clipRange;
    };
    const Case cases[] = {
        // a given distance below the natural range limits movement sounds and the clip voice
        {1.0f, 300.0f, true, 300.0f, 24.0f, 0.5f, 1.0f, 300.0f},
        {1.0f, 40.0f, true, 40.0f, 10.0f, 0.5f, 1.0f, 40.0f},
        // no distance given: the loader's 2000 for clips, the natural range for movement
        {1.0f, 2000.0f, false, 500.0f, 24.0f, 0.5f, 1.0f, 1500.0f},
        {4.0f, 2000.0f, false, 500.0f * std::pow(4.0f, 0.57f), 48.0f, 0.8f, 1.0f / std::pow(4.0f, 0.32f), 1500.0f},
        {0.25f, 2000.0f, false, 500.0f, 12.0f, 0.25f, 1.0f / std::pow(0.25f, 0.45f), 200.0f},
        {100.0f, 2000.0f, false, 3000.0f, 240.0f, 0.8f, 0.33f, 1500.0f},
        // a given distance beyond the natural range leaves movement sounds alone
        {1.0f, 900.0f, true, 500.0f, 24.0f, 0.5f, 1.0f, 900.0f},
        {1.0f, 0.0f, false, 500.0f, 24.0f, 0.5f, 1.0f, 1500.0f},
    };
    for (const Case& c : cases) {
        const KRCreatureVoiceProfile::Movement movement = KRCreatureVoiceProfile::movement(c.weight, c.audioMaxDistance, c.set);
        EXPECT_NEAR(movement.maxDistance, c.maxDistance, 1e-2) << c.weight << " / " << c.audioMaxDistance;
        EXPECT_NEAR(movement.clampDistance, c.clamp, 1e-4) << c.weight << " / " << c.audioMaxDistance;
        EXPECT_NEAR(movement.gain, c.gain, 1e-6) << c.weight;
        EXPECT_NEAR(movement.rolloff, c.rolloff, 1e-5) << c.weight;
        EXPECT_NEAR(KRCreatureVoiceProfile::clipVoiceRange(c.weight, c.audioMaxDistance, c.set), c.clipRange, 1e-3)
            << c.weight << " / " << c.audioMaxDistance;
    }
}
