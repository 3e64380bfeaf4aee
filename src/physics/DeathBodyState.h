// One hunter's death body of the local game: the body, who holds it, its death and lie clips,
// where it lies relative to its killer, and how far its life (dying, laid, handed to a ragdoll,
// sinking, drowning) has gone. The process-wide list of these is advanced once per frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class KRClassicAIController;
class KRRemotePlayerController;

struct DeathBodyState {
    std::shared_ptr<KRRemotePlayerController> body;
    KRClassicAIController* holder = nullptr;   // the creature holding the body in its jaws
    double startTime = 0.0;                    // when the death began, seconds
    std::int32_t durationMs = 0;               // length of the death clip
    std::string deathClip;
    std::string lieClip;                       // set when the body settles; empty for none
    bool lieClipFlag = false;                  // passed with the lie clip to the body

    // Where the body lies relative to its killer (world units, degrees).
    float ahead = 0.0f;             // along the killer's forward axis
    float up = 0.0f;
    float side = 0.0f;              // along the killer's side axis
    float yawOffsetDegrees = 0.0f;
    float headPull = 0.0f;          // share of the way toward the killer's eating head
    bool turnAround = false;
    bool useHead = false;           // placed relative to the eating head
    bool weld = false;              // hangs in the jaws (with useHead)
    float reach = 0.0f;             // how far a welded body hangs out in front of the head

    bool done = false;              // the death clip's end has been handled
    bool offerHandOff = false;      // offer the body to the hand-off when the clip ends
    bool handedOff = false;         // taken over; left alone from then on
    bool skipLie = false;           // removed instead of laid at the clip's end
    bool remove = false;            // removed at this frame's end
    bool sinking = false;
    double sinkStart = 0.0;
    float sinkStartY = 0.0f;
    bool drowning = false;          // sinks to the water's floor
    float floorY = 0.0f;
    float sinkSpeed = 0.0f;
};
