// The sound of things heard across open land: a distance reverb that grows from a start
// distance out to 448 units, and the time sound takes to reach the listener.
#pragma once
#include <glm/vec3.hpp>

class KRAudioSource;

class DistantVoice {
public:
    // World units sound travels in a second.
    static constexpr double kSpeedOfSound = 2951.8071;

    // Gives the source a distance reverb from distance to 448 with the given mix.
    static void applyLandscape(KRAudioSource& source, float distance, float mix);
    // Seconds the sound needs from the point to the listener.
    static double propagationDelayTo(const glm::vec3& point);
};
