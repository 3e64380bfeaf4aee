#include "ai/KRCreatureAudio.h"

#include "ai/AudioAlertManager.h"
#include "ai/ClassicAIConfig.h"
#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRThreadPool.h"
#include "audio/core/DistantVoice.h"
#include "legacy/assets/V2CarFile.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingAudioManager.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {

// The rigid body's clips IDLE, WALK and RUN, each with a sound, and a creature voice set on it.
struct CreatureAudioWorld {
    CreatureAudioWorld()
    {
        testing::internal::CaptureStdout();
        model = std::make_shared<V2CarFile>(krtest::LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR").string());
        testing::internal::GetCapturedStdout();
        audio.voices().configure(model, KRAudioSource::Low);
        audio.setAudioManager(manager);
        audio.setAlerts(alerts);
    }

    // A frame at time t of a creature spawned at 0, standing at the listener.
    static KRCreatureAudio::Frame frameAt(double t, const std::string& clip, bool movement = false)
    {
        KRCreatureAudio::Frame frame;
        frame.time = t;
        frame.position = frame.soundPosition = {32.0f, 5.0f, 48.0f};
        frame.listenerTiles = {2.0f, 3.0f};
        frame.clip = clip;
        frame.clipLoops = true;
        frame.clipSeconds = 1.0;
        frame.movement = movement;
        return frame;
    }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    std::shared_ptr<V2CarFile> model;
    KRDeferredAudioQueue queue;
    std::shared_ptr<krtest::RecordingAudioManager> manager = std::make_shared<krtest::RecordingAudioManager>();
    std::shared_ptr<AudioAlertManager> alerts = std::make_shared<AudioAlertManager>();
    KRCreatureAudio audio{queue};
    ClassicAIConfig config;
};

} // namespace

TEST(KRAnimationVoices, OneSourcePerClipKeptUntilTheModelChanges)
{
    CreatureAudioWorld world;
    KRAnimationVoices voices;
    EXPECT_EQ(voices.voice("WALK"), nullptr);   // no model yet
    voices.configure(world.model, KRAudioSource::Normal);
    const std::shared_ptr<KRAudioSource> walk = voices.voice("WALK");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(voices.voice("WALK"), walk);
    EXPECT_EQ(walk->getPriority(), KRAudioSource::Normal);
    EXPECT_EQ(voices.voice("SWIM"), nullptr);   // a clip without a sound
    EXPECT_EQ(voices.voice(""), nullptr);

    // The same model keeps the voices made; the new priority goes to new ones.
    voices.configure(world.model, KRAudioSource::High);
    EXPECT_EQ(voices.voice("WALK"), walk);
    EXPECT_EQ(walk->getPriority(), KRAudioSource::Normal);
    EXPECT_EQ(voices.voice("RUN")->getPriority(), KRAudioSource::High);

    // Another model stops what plays and starts afresh.
    walk->play();
    testing::internal::CaptureStdout();
    const auto other = std::make_shared<V2CarFile>(krtest::LegacyCarWriter::rigidBody().writeTo(world.folder / "B2.CAR").string());
    testing::internal::GetCapturedStdout();
    voices.configure(other, KRAudioSource::Low);
    EXPECT_FALSE(walk->isPlaying());
    EXPECT_NE(voices.voice("WALK"), walk);
}

TEST(KRCreatureAudio, FirstSecondAfterSpawnIsSilentThenClipsAreVoiced)
{
    CreatureAudioWorld world;
    world.audio.update(CreatureAudioWorld::frameAt(0.5, "IDLE"), world.config);
    world.audio.update(CreatureAudioWorld::frameAt(0.9, "RUN", true), world.config);
    EXPECT_TRUE(world.manager->played().empty());
    EXPECT_TRUE(world.alerts->alerts().empty());
    EXPECT_EQ(world.audio.lastSoundedClip(), "RUN");   // clip changes are still recorded

    world.audio.update(CreatureAudioWorld::frameAt(1.2, "WALK", true), world.config);
    world.audio.update(CreatureAudioWorld::frameAt(1.3, "IDLE"), world.config);
    const auto played = world.manager->played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].source, world.audio.voices().voice("WALK"));
    EXPECT_EQ(played[1].source, world.audio.voices().voice("IDLE"));
    // Only the clip voice (not the footsteps) raises an alert: a dangerous creature's, as far as it is heard.
    ASSERT_EQ(world.alerts->alerts().size(), 1u);
    EXPECT_EQ(world.alerts->alerts()[0].type, AudioAlertType::CreatureVoice);
    EXPECT_FLOAT_EQ(world.alerts->alerts()[0].radius, 320.0f);
    EXPECT_EQ(world.alerts->alerts()[0].time, 1.3);
}

TEST(KRCreatureAudio, VoicesAndFootstepsCarryTheirProfileFigures)
{
    struct Case {
        const char* clip;
        bool movement;
        float weight;
        float gain, clamp, rolloff, maxDistance, mix;
        bool inverse;
    };
    const Case cases[] = {
        {"IDLE", false, 0.05f, 1.0f, 20.0f, 1.0f, 200.0f, 0.3f, true},   // 36 × 0.1^0.25; 0.01 × 2000 held to 200
        {"IDLE", false, 1.0f, 1.0f, 36.0f, 1.0f, 1500.0f, 0.3f, true},
        {"WALK", true, 1.0f, 0.5f, 24.0f, 1.0f, 500.0f, 0.25f, false},
        {"RUN", true, 4.0f, 0.8f, 48.0f, 1.0f / std::pow(4.0f, 0.32f), std::trunc(500.0f * std::pow(4.0f, 0.57f)), 0.25f,
         false},
    };
    for (const Case& c : cases) {
        CreatureAudioWorld world;
        world.config.weight = c.weight;
        world.config.audioMaxDistance = 2000.0f;
        world.audio.update(CreatureAudioWorld::frameAt(2.0, c.clip, c.movement), world.config);
        const auto played = world.manager->played();
        ASSERT_EQ(played.size(), 1u) << c.clip;
        const KRAudioSource& source = *played[0].source;
        EXPECT_EQ(source.getCategory(), KRAudioSource::Category::Creatures) << c.clip;
        EXPECT_FLOAT_EQ(source.getGain(), c.gain) << c.clip;
        EXPECT_FLOAT_EQ(source.getClampDistance(), c.clamp) << c.clip << " weight " << c.weight;
        EXPECT_NEAR(source.getRolloffFactor(), c.rolloff, 1e-5) << c.clip;
        EXPECT_FLOAT_EQ(source.getMaxDistance(), c.maxDistance) << c.clip << " weight " << c.weight;
        EXPECT_EQ(source.isInverseDistanceModel(), c.inverse) << c.clip;
        EXPECT_FALSE(source.isLooped());
        EXPECT_FLOAT_EQ(source.getDistanceReverb().startDistance, 96.0f);
        EXPECT_FLOAT_EQ(source.getDistanceReverb().weights[0], c.mix) << c.clip;
        EXPECT_EQ(source.getPosition(), glm::vec3(32.0f, 5.0f, 48.0f));
    }
}

TEST(KRCreatureAudio, MovementSoundsRepeatAtTheClipsRhythm)
{
    struct Case {
        const char* name;
        float cooldown, chance, draw;
        bool flying;
        std::vector<double> times;   // frames after the first, at 2.0
        std::size_t plays;           // including the first
    };
    const Case cases[] = {
        {"clip length", 0.0f, 1.0f, 0.9f, false, {2.5, 2.99, 3.0, 3.5, 4.1}, 3},
        {"cooldown", 0.25f, 1.0f, 0.9f, false, {2.2, 2.25, 2.5}, 3},
        {"chance missed", 0.0f, 0.5f, 0.7f, false, {3.0, 4.0}, 1},
        {"chance met", 0.0f, 0.5f, 0.3f, false, {3.0, 4.0}, 3},
        {"flying, four clip lengths, rarely", 0.0f, 1.0f, 0.03f, true, {3.0, 5.9, 6.0}, 2},
        {"flying without luck", 0.0f, 1.0f, 0.05f, true, {6.0, 10.0}, 1},
    };
    for (const Case& c : cases) {
        CreatureAudioWorld world;
        world.config.audioCooldown = c.cooldown;
        world.config.movementAudioChance = c.chance;
        world.audio.setUniformSource([draw = c.draw] { return draw; });
        auto frame = CreatureAudioWorld::frameAt(2.0, "WALK", true);
        frame.flying = c.flying;
        world.audio.update(frame, world.config);
        for (double t : c.times) {
            frame.time = t;
            world.audio.update(frame, world.config);
        }
        EXPECT_EQ(world.manager->played().size(), c.plays) << c.name;
    }
}

TEST(KRCreatureAudio, OutOfHearingOrMutedCreaturesAreNotVoiced)
{
    CreatureAudioWorld world;
    auto far = CreatureAudioWorld::frameAt(2.0, "IDLE");
    far.listenerTiles = {2.0f, 3.0f + 20.0f};   // 320 units: just out of the clip voice's range
    world.audio.update(far, world.config);
    auto muted = CreatureAudioWorld::frameAt(2.1, "RUN", true);
    muted.muted = true;
    world.audio.update(muted, world.config);
    auto modelless = CreatureAudioWorld::frameAt(2.2, "WALK", true);
    modelless.silent = true;
    world.audio.update(modelless, world.config);
    EXPECT_TRUE(world.manager->played().empty());
    EXPECT_EQ(world.audio.lastSoundedClip(), "");

    far.listenerTiles.y -= 1.0f;
    world.audio.update(far, world.config);
    EXPECT_EQ(world.manager->played().size(), 1u);
}

// A voice asked for while the creature runs on a worker waits in the queue; the main thread's
// flush hands it to the audio manager with its travel time. On the main thread it goes straight
// there; without a manager it plays at once.
TEST(KRCreatureAudio, WorkerVoicesPlayOnlyAtTheMainThreadFlush)
{
    CreatureAudioWorld world;
    const std::shared_ptr<KRAudioSource> roar = world.audio.voices().voice("RUN");
    roar->setPosition({2951.8071f, 0.0f, 0.0f});
    world.audio.setDeferAudio(true);
    std::thread([&] { world.audio.playDeferred(roar, true); }).join();
    EXPECT_TRUE(world.manager->played().empty());
    EXPECT_FALSE(roar->isPlaying());
    EXPECT_EQ(roar->getPriority(), KRAudioSource::Normal);   // a herd member's

    world.queue.flush(world.manager.get());
    auto played = world.manager->played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].source, roar);
    EXPECT_NEAR(played[0].delay, 1.0, 1e-6);
    EXPECT_EQ(played[0].thread, std::this_thread::get_id());

    world.audio.setDeferAudio(false);
    world.audio.playDeferred(roar, false);
    EXPECT_EQ(world.manager->played().size(), 2u);
    EXPECT_EQ(roar->getPriority(), KRAudioSource::Low);

    world.audio.setAudioManager(nullptr);
    world.audio.playDeferred(roar, false);
    EXPECT_TRUE(roar->isPlaying());
    EXPECT_EQ(world.manager->played().size(), 2u);
    world.audio.playDeferred(nullptr, false);
}
