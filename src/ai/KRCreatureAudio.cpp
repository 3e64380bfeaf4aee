#include "ai/KRCreatureAudio.h"

#include "ai/AudioAlertManager.h"
#include "ai/ClassicAIConfig.h"
#include "ai/KRCreatureVoiceProfile.h"
#include "ai/KRDeferredAudioQueue.h"
#include "audio/LocalAudioManager.h"
#include "audio/core/DistantVoice.h"

#include <cmath>

namespace {

constexpr float kTileLength = 16.0f;
constexpr double kSilentAfterSpawn = 1.0;   // seconds
constexpr float kFlyingChance = 0.04f;
constexpr float kAlertIntensity = 0.6f;
constexpr float kAlertSeconds = 2.0f;

// The tile distance from the listener to the creature's tile, in world units.
float listenerDistance(const KRCreatureAudio::Frame& frame)
{
    const glm::vec2 tile(std::trunc(frame.position.x / kTileLength), std::trunc(frame.position.z / kTileLength));
    const glm::vec2 apart = frame.listenerTiles - tile;
    return std::sqrt(apart.x * apart.x + apart.y * apart.y) * kTileLength;
}

} // namespace

struct KRCreatureAudio::Range {
    KRCreatureVoiceProfile::Movement movement;
    float clipVoice = 0.0f;   // how far a clip's voice carries
    float hearing = 0.0f;     // beyond this the current clip is not sounded
};

KRCreatureAudio::KRCreatureAudio(KRDeferredAudioQueue& queue) : m_queue(queue) {}

void KRCreatureAudio::playDeferred(const std::shared_ptr<KRAudioSource>& source, bool inHerd)
{
    if (!source) {
        return;
    }
    source->setPriority(inHerd ? KRAudioSource::Normal : KRAudioSource::Low);
    const double delay = DistantVoice::propagationDelayTo(source->getPosition());
    if (m_deferAudio) {
        m_queue.push(source, delay);
    } else if (m_manager) {
        m_manager->playDelayed(source, delay);
    } else {
        source->play();
    }
}

KRCreatureAudio::Range KRCreatureAudio::rangeOf(const Frame& frame, const ClassicAIConfig& config) const
{
    Range range;
    range.movement =
        KRCreatureVoiceProfile::movement(config.weight, config.audioMaxDistance, config.audioMaxDistanceSet);
    range.clipVoice = KRCreatureVoiceProfile::clipVoiceRange(config.weight, config.audioMaxDistance,
                                                             config.audioMaxDistanceSet);
    range.hearing = frame.movement ? range.movement.maxDistance : range.clipVoice;
    return range;
}

void KRCreatureAudio::update(const Frame& frame, const ClassicAIConfig& config)
{
    if (frame.silent) {
        return;
    }
    const Range range = rangeOf(frame, config);
    const std::shared_ptr<KRAudioSource> source = m_voices.voice(frame.clip);
    if (listenerDistance(frame) >= range.hearing || !source || frame.muted) {
        return;
    }
    const bool spawned = frame.time - frame.spawnTime >= kSilentAfterSpawn;
    if (frame.clip != m_lastSoundedClip) {
        m_lastSoundedClip = frame.clip;
        if (spawned) {
            sound(source, frame, config, range);
            m_lastSoundTime = frame.time;
        }
    } else if (spawned && (frame.movement || frame.repeat) && frame.clipLoops) {
        if (repeatDue(frame, config)) {
            sound(source, frame, config, range);
        }
    } else if (!frame.flying) {
        source->setPosition(frame.position);
    }
}

bool KRCreatureAudio::repeatDue(const Frame& frame, const ClassicAIConfig& config)
{
    const bool cooldown = config.audioCooldown > 0.0f;
    const double interval = cooldown ? config.audioCooldown : frame.clipSeconds * (frame.flying ? 4.0 : 1.0);
    if (interval <= 0.0 || frame.time - m_lastSoundTime < interval) {
        return false;
    }
    m_lastSoundTime = frame.time;
    const float chance = config.movementAudioChance;
    if (chance >= 1.0f && (!frame.flying || cooldown)) {
        return true;
    }
    const float draw = m_uniform ? m_uniform() : 1.0f;   // without a stream no chance is met
    return draw < (chance >= 1.0f ? kFlyingChance : chance);
}

void KRCreatureAudio::sound(const std::shared_ptr<KRAudioSource>& source, const Frame& frame,
                            const ClassicAIConfig& config, const Range& range)
{
    source->setPosition(frame.soundPosition);
    source->setLooped(false);
    if (frame.movement || frame.repeat) {
        KRCreatureVoiceProfile::apply(*source, range.movement);
    } else {
        KRCreatureVoiceProfile::apply(*source, KRCreatureVoiceProfile::voice(CreatureVoice::CLIP, config.weight,
                                                                              range.clipVoice));
    }
    playDeferred(source, frame.inHerd);
    if (!frame.movement && m_alerts) {
        const AudioAlertType type =
            config.dangerous ? AudioAlertType::CreatureVoice : AudioAlertType::CreatureVoiceQuiet;
        m_alerts->triggerCustomAlert(frame.soundPosition, range.hearing, kAlertIntensity, kAlertSeconds, type,
                                     frame.time);
    }
}
