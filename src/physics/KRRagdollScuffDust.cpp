#include "physics/KRRagdollScuffDust.h"

KRRagdollScuffDust::~KRRagdollScuffDust() = default;

void KRRagdollScuffDust::onScuffs(std::uint64_t, const std::vector<KRHunterRagdoll::Scuff>&, double,
                                  const glm::vec3&)
{
}

void KRRagdollScuffDust::forget(std::uint64_t) {}
