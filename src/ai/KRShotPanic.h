// Where a creature's recent gunshots came from: a ring of the last three directions, and the
// panic of a creature shot at from several sides within a few seconds, which stops it from
// re-aiming its flight at every shot.
#pragma once
#include <array>

class KRShotPanic {
public:
    static constexpr double kWindowSeconds = 6.0;

    struct Shot {
        double time = 0.0;
        float x = 0.0f;   // unit direction from the creature toward the shot
        float z = 0.0f;
    };

    // Records a gunshot heard from the offset (dx, dz); an offset of almost nothing is ignored.
    void heard(double now, float dx, float dz);

    std::array<Shot, 3> entries{};
    int index = 0;
    int count = 0;
    double lastShot = 0.0;
    bool panicked = false;

private:
    bool fromSeveralSides(double now) const;
};
