// The sound sections that are read but never written: literal defaults, lists replaced or kept,
// the stock death and hurt cries seeded once, and which lists are strict about their elements.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "config/core/KRConfigSection.h"

using nlohmann::json;

namespace {

TEST(SoundSections, PresentSectionsTakeLiteralDefaultsAbsentOnesKeep)
{
    KRGameConfiguration config;
    config.footsteps.interval = 9.0f;
    config.footsteps.tracks = {"kept.wav"};
    config.parseFootstepConfig(json::object());
    EXPECT_EQ(config.footsteps.interval, 9.0f);
    config.parseFootstepConfig({{"footstepSounds", json::object()}});
    EXPECT_EQ(config.footsteps, (KRGameConfiguration::FootstepConfig{{"kept.wav"}, 0.35f, 0.05f, 20.0f, 0.7f, 50.0f}))
        << "numbers take their literal defaults, the list keeps";

    config.waterAudio.nearWaterDistance = 1.0f;
    config.parseWaterAudioConfig({{"waterAudio", {{"underwaterAmbient", 3}, {"waterFootsteps", {"splash.wav"}}}}});
    EXPECT_EQ(config.waterAudio.nearWaterDistance, 80.0f);
    EXPECT_TRUE(config.waterAudio.underwaterAmbient.empty()) << "an ambient of another type is ignored";
    EXPECT_EQ(config.waterAudio.waterFootsteps, std::vector<std::string>{config.constructPath("splash.wav")});

    config.parseImpactSoundConfig({{"impactSounds", {{"terrain", {"dirt.wav"}}, {"volume", 0.9}}}});
    EXPECT_EQ(config.impactSounds.terrain, std::vector<std::string>{config.constructPath("dirt.wav")});
    EXPECT_EQ(config.impactSounds.volume, 0.9f);

    config.parseEnvironmentalAudioConfig({{"environmentalAudio", {{"preset", "cave"}}}});
    EXPECT_EQ(config.environmentalAudio, (EnvironmentalAudioConfig{true, "cave", 0.6f, true}));
    EXPECT_THROW(config.parseEnvironmentalAudioConfig({{"environmentalAudio", {{"wetMix", "wet"}}}}), KRConfigTypeError);
}

TEST(SoundSections, StrictAndLenientTrackLists)
{
    const json tracks = {"", 3, "cry.wav"};
    KRGameConfiguration config;
    config.parseHunterDeathSoundConfig({{"hunterDeathSounds", {{"tracks", tracks}, {"botTrackChance", 4}}}});
    EXPECT_EQ(config.hunterDeathSounds.tracks, std::vector<std::string>{config.constructPath("cry.wav")})
        << "empty strings and other types are skipped";
    EXPECT_EQ(config.hunterDeathSounds.botTrackChance, 1.0f);
    for (const char* section : {"footstepSounds", "impactSounds"}) {
        const json document = {{section, {{"tracks", tracks}, {"terrain", tracks}}}};
        try {
            KRGameConfiguration strict;
            if (std::string(section) == "footstepSounds")
                strict.parseFootstepConfig(document);
            else
                strict.parseImpactSoundConfig(document);
            ADD_FAILURE() << section << " accepted a number as a track";
        } catch (const KRConfigTypeError& e) {
            EXPECT_NE(std::string(e.what()).find("[1]: type must be string"), std::string::npos) << e.what();
        }
    }
}

TEST(SoundSections, StockCriesAreSeededOnceAndReplacedByTheSection)
{
    KRGameConfiguration config;
    config.parseHunterDeathSoundConfig(json::object());
    config.parseHunterDeathSoundConfig(json::object());
    config.parseHunterHurtSoundConfig(json::object());
    config.parseHunterHurtSoundConfig(json::object());
    EXPECT_EQ(config.hunterDeathSounds.tracks, std::vector<std::string>{config.constructPath("game/audio/HUM_DIE1.WAV")});
    EXPECT_EQ(config.hunterDeathSounds.carriedTracks.size(), 3u);
    ASSERT_EQ(config.hunterHurtSounds.botTracks.size(), 5u);
    EXPECT_EQ(config.hunterHurtSounds.botTracks[4], config.constructPath("game/audio/HUM_HURT5.wav"));

    config.parseHunterHurtSoundConfig({{"hunterHurtSounds", {{"botTracks", {"ow.wav"}}, {"cooldown", -2}}}});
    EXPECT_EQ(config.hunterHurtSounds.botTracks, std::vector<std::string>{config.constructPath("ow.wav")});
    EXPECT_EQ(config.hunterHurtSounds.cooldown, 0.0f);
}

TEST(SoundSections, FoliageTracksAreResolved)
{
    KRGameConfiguration config;
    config.parseFoliageAudioConfig({{"foliageMovementSounds", {{"tracks", {"leaf.wav"}}, {"volume", 0.5}}}});
    EXPECT_EQ(config.foliageSounds.tracks, std::vector<std::string>{config.constructPath("leaf.wav")});
    EXPECT_EQ(config.foliageSounds.volume, 0.5f);
}

} // namespace
