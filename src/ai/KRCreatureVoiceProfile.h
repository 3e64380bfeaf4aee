// How far and how loud a creature is heard: the distance settings of its voices, scaled by its
// body weight, and of its movement sounds, limited by its record's "audioMaxDistance".
#pragma once

class KRAudioSource;

// The distance profile of a one-shot creature voice.
enum class CreatureVoice { ROAR = 0, DEATH = 1, ATTACK = 2, JUMP = 3, CLIP = 4 };

class KRCreatureVoiceProfile {
public:
    // The settings a one-shot voice is played with.
    struct Voice {
        float gain = 1.0f;
        int clampDistance = 16;   // not attenuated inside this distance
        float rolloff = 1.0f;
        int maxDistance = 0;      // the caller's hearing limit
        float landscapeMix = 0.3f;   // share of the open-landscape distance reverb
    };
    // The settings of footsteps, wing beats and other looping movement sounds.
    struct Movement {
        float gain = 0.5f;
        float clampDistance = 24.0f;
        float rolloff = 1.0f;
        float maxDistance = 500.0f;
    };

    // A voice of the profile for a creature of `weight` (at least 0.1): heavier creatures are
    // unattenuated farther out, and their roars roll off more slowly.
    static Voice voice(CreatureVoice profile, float weight, float maxDistance);
    // Movement sounds carry with the creature's weight, no farther than a positive
    // "audioMaxDistance" that the record gave and that is below their natural range.
    static Movement movement(float weight, float audioMaxDistance, bool audioMaxDistanceSet);
    // How far the voice of a clip (not a movement sound) carries: "audioMaxDistance" (2000
    // without one), less for creatures lighter than 1, within 200 (or a smaller given distance)
    // to 1500.
    static float clipVoiceRange(float weight, float audioMaxDistance, bool audioMaxDistanceSet);

    // Sets a source up as a creature sound with these settings: the creature mix, the inverse
    // distance model for voices, and the open-landscape reverb beyond 96 units.
    static void apply(KRAudioSource& source, const Voice& voice);
    static void apply(KRAudioSource& source, const Movement& movement);
};
