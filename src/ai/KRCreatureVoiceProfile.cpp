#include "ai/KRCreatureVoiceProfile.h"

#include "audio/core/DistantVoice.h"
#include "audio/core/KRAudioSource.h"

#include <algorithm>
#include <cmath>

namespace {

struct VoiceShape {
    float gain;
    float clampBase;
    float rolloff;
    float landscapeMix;
};

VoiceShape voiceShapeOf(CreatureVoice profile)
{
    switch (profile) {
    case CreatureVoice::ROAR: return {0.85f, 72.0f, 0.75f, 0.4f};
    case CreatureVoice::DEATH: return {1.0f, 56.0f, 0.95f, 0.4f};
    case CreatureVoice::ATTACK: return {1.0f, 64.0f, 1.0f, 0.4f};
    case CreatureVoice::JUMP: return {1.0f, 30.0f, 1.0f, 0.25f};
    case CreatureVoice::CLIP: break;
    }
    return {1.0f, 36.0f, 1.0f, 0.3f};
}

constexpr float kLandscapeStart = 96.0f;
constexpr float kMovementLandscapeMix = 0.25f;

float voiceBodyWeight(float weight)
{
    return std::max(weight, 0.1f);
}

} // namespace

KRCreatureVoiceProfile::Voice KRCreatureVoiceProfile::voice(CreatureVoice profile, float weight, float maxDistance)
{
    const VoiceShape shape = voiceShapeOf(profile);
    const float w = voiceBodyWeight(weight);
    Voice voice;
    voice.gain = shape.gain;
    voice.clampDistance = static_cast<int>(std::clamp(shape.clampBase * std::pow(w, 0.25f), 16.0f, 150.0f));
    voice.rolloff = profile == CreatureVoice::ROAR ? std::clamp(0.75f / std::pow(w, 0.55f), 0.18f, 1.2f) : shape.rolloff;
    voice.maxDistance = static_cast<int>(std::clamp(maxDistance, -2.0e9f, 2.0e9f));
    voice.landscapeMix = shape.landscapeMix;
    return voice;
}

KRCreatureVoiceProfile::Movement KRCreatureVoiceProfile::movement(float weight, float audioMaxDistance,
                                                                  bool audioMaxDistanceSet)
{
    const float w = voiceBodyWeight(weight);
    const bool heavy = w >= 1.0f;
    Movement movement;
    movement.gain = std::min(0.5f * std::sqrt(w), 0.8f);
    const float clamp = 24.0f * std::sqrt(w);
    movement.rolloff = std::clamp(1.0f / std::pow(w, heavy ? 0.32f : 0.45f), 0.33f, 2.2f);
    const float range = std::clamp(500.0f * std::pow(w, heavy ? 0.57f : 0.65f), 500.0f, 3000.0f);
    const float limit = audioMaxDistance;
    if (audioMaxDistanceSet && limit > 0.0f && limit < range) {
        movement.maxDistance = limit;
        movement.clampDistance = std::min(clamp, 0.25f * limit);
    } else {
        movement.maxDistance = range;
        movement.clampDistance = clamp;
    }
    return movement;
}

float KRCreatureVoiceProfile::clipVoiceRange(float weight, float audioMaxDistance, bool audioMaxDistanceSet)
{
    const float w = voiceBodyWeight(weight);
    const float range = (w >= 1.0f ? 1.0f : w * w) * (audioMaxDistance > 0.0f ? audioMaxDistance : 2000.0f);
    const float least = audioMaxDistanceSet && audioMaxDistance < 200.0f ? audioMaxDistance : 200.0f;
    return std::clamp(range, least, 1500.0f);
}

void KRCreatureVoiceProfile::apply(KRAudioSource& source, const Voice& voice)
{
    source.setCategory(KRAudioSource::Category::Creatures);
    source.setGain(voice.gain);
    source.setClampDistance(voice.clampDistance);
    source.setRolloffFactor(voice.rolloff);
    source.setMaxDistance(voice.maxDistance);
    source.setInverseDistanceModel(true);
    DistantVoice::applyLandscape(source, kLandscapeStart, voice.landscapeMix);
}

void KRCreatureVoiceProfile::apply(KRAudioSource& source, const Movement& movement)
{
    source.setCategory(KRAudioSource::Category::Creatures);
    source.setGain(movement.gain);
    source.setClampDistance(static_cast<int>(movement.clampDistance));
    source.setRolloffFactor(movement.rolloff);
    source.setMaxDistance(static_cast<int>(movement.maxDistance));
    DistantVoice::applyLandscape(source, kLandscapeStart, kMovementLandscapeMix);
}
