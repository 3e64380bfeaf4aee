// The ragdoll simulation scene of a session: it creates ragdolls from a posed body and steps
// them with the ground and props around them. This build has no ragdoll simulation yet, so the
// scene refuses every ragdoll with a reason and bodies keep their death poses; the simulation
// derives from it and answers create with a live ragdoll.
#pragma once
#include "physics/KRHunterRagdoll.h"

#include <memory>
#include <string>

class KRRagdollWorld {
public:
    static constexpr const char* kNoSimulation = "no ragdoll simulation";

    virtual ~KRRagdollWorld();

    // A live ragdoll of the source's pose, pushed by the hit at the time now; null with the
    // reason in problem (when given) when none can be made.
    virtual std::unique_ptr<KRHunterRagdoll> create(const KRHunterRagdoll::Source& source,
                                                    const KRHunterRagdoll::GroundHeight& groundHeight,
                                                    const KRHunterRagdoll::Hit& hit, double now,
                                                    const KRHunterRagdoll::Tuning& tuning, std::string* problem);
};
