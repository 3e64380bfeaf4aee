#include "audio/core/DistantVoice.h"

#include "audio/core/KRAudioSource.h"

void DistantVoice::applyLandscape(KRAudioSource& source, float distance, float mix)
{
    source.setDistanceReverb(distance, 448.0f, mix, 0.45f, 0.15f, 0.85f);
}
