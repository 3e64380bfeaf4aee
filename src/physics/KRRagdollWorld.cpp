#include "physics/KRRagdollWorld.h"

KRRagdollWorld::~KRRagdollWorld() = default;

std::unique_ptr<KRHunterRagdoll> KRRagdollWorld::create(const KRHunterRagdoll::Source&,
                                                        const KRHunterRagdoll::GroundHeight&,
                                                        const KRHunterRagdoll::Hit&, double,
                                                        const KRHunterRagdoll::Tuning&, std::string* problem)
{
    if (problem) {
        *problem = kNoSimulation;
    }
    return nullptr;
}
