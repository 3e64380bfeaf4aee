// Trodden ground: the map's layer of footprints and drag marks that walkers press into it. This
// is the side creatures and hunters stamp from; they may do so from any thread, and the stamps
// are painted on the main thread.
#pragma once
#include <cstdint>

// The kind of a stamp, which picks its preset weights.
enum class TrailStampType : std::int32_t {
    Walk = 0,       // walking steps; stamps given without a type
    Run = 1,        // running steps, and walking steps of heavy walkers
    Light = 2,      // slow steps and the local hunter's own steps
    Drag = 3,       // belly-dragging creatures and dragged bodies
    HeavyRun = 4,   // running steps of heavy walkers
};

class KRTrailMap {
public:
    virtual ~KRTrailMap() = default;
    // Queues a stamp at world (x, z) of that radius (world units); strength scales the type's
    // weights. Safe from any thread.
    virtual void queueStamp(float x, float z, float radius, float strength, TrailStampType type) = 0;
    void queueStamp(float x, float z, float radius, float strength)
    {
        queueStamp(x, z, radius, strength, TrailStampType::Walk);
    }
};
