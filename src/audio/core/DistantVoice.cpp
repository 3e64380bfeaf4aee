#include "audio/core/DistantVoice.h"

#include "audio/core/KRAudioSource.h"

#include <glm/geometric.hpp>

void DistantVoice::applyLandscape(KRAudioSource& source, float distance, float mix)
{
    source.setDistanceReverb(distance, 448.0f, mix, 0.45f, 0.15f, 0.85f);
}

double DistantVoice::propagationDelayTo(const glm::vec3& point)
{
    return static_cast<double>(glm::distance(KRAudioSource::getListenerPosition(), point)) / kSpeedOfSound;
}
