// The sound of things heard across open land: a distance reverb that grows from a start
// distance out to 448 units.
#pragma once

class KRAudioSource;

class DistantVoice {
public:
    // Gives the source a distance reverb from distance to 448 with the given mix.
    static void applyLandscape(KRAudioSource& source, float distance, float mix);
};
