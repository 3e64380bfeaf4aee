// How a holder (a creature's jaws, a carrier) holds a ragdoll part: the anchor's chase of the
// holder, the hold springs, the damping while held and what the body keeps when let go. The
// ragdoll copies it over its tuning's hold fields when the hold begins.
#pragma once

struct KRVictimHoldSpec {
    float anchorFollowRate = 30.0f;    // per second: how fast the anchor body chases its target
    float anchorMaxSpeed = 90.0f;      // world units a second: the anchor body's speed cap
    float anchorSmoothing = 0.12f;     // seconds: time constant of the target; 0 or less follows at once
    float anchorPull = 0.8f;           // 0..1: stiffness of the hold springs
    float heldLinearDamping = 0.35f;   // 0..1: linear damping of every part while held
    float heldAngularDamping = 0.88f;  // 0..1: angular damping of every part while held
    float releaseFling = 0.5f;         // share of the anchor's velocity the parts keep when released

    bool operator==(const KRVictimHoldSpec&) const = default;
};
