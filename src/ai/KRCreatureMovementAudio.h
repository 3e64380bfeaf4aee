// The settings with which a creature's movement sounds are played: gain and distance falloff,
// heard as a voice out in open landscape.
#pragma once

class KRAudioSource;

struct KRCreatureMovementAudio {
    float gain = 1.0f;
    float clampDistance = 0.0f;   // world units; whole units are used
    float rolloffFactor = 1.0f;
    float maxDistance = 0.0f;     // world units; whole units are used

    // Makes the source a creature sound with these settings and the landscape's distance reverb.
    void configure(KRAudioSource& source) const;
};
