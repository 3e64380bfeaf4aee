// How the speed of whatever strikes a body (a charging creature) turns into a push on its ragdoll.
#pragma once

struct KRBlowSpec {
    float massScale = 0.0f;        // scale of the struck body's mass; 0 counts as 1
    float impulsePerSpeed = 0.7f;  // velocity change per unit of striker speed
    float maxImpulse = 55.0f;      // cap on that velocity change
    float lift = 0.45f;            // upward component added to the push direction
    float massExponent = 0.5f;     // exponent of the reference-to-body mass ratio
    float minFactor = 0.5f;        // lower clamp of the mass factor
    float maxFactor = 3.0f;        // upper clamp of the mass factor

    bool operator==(const KRBlowSpec&) const = default;
};
