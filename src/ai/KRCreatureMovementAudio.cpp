#include "ai/KRCreatureMovementAudio.h"

#include "audio/core/DistantVoice.h"
#include "audio/core/KRAudioSource.h"

namespace {

constexpr float kLandscapeReverbDistance = 96.0f;
constexpr float kLandscapeReverbMix = 0.25f;

} // namespace

void KRCreatureMovementAudio::configure(KRAudioSource& source) const
{
    source.setCategory(KRAudioSource::Category::Creatures);
    source.setGain(gain);
    source.setClampDistance(static_cast<int>(clampDistance));
    source.setMaxDistance(static_cast<int>(maxDistance));
    source.setRolloffFactor(rolloffFactor);
    DistantVoice::applyLandscape(source, kLandscapeReverbDistance, kLandscapeReverbMix);
}
