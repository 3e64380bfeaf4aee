// The engagement step of the spawn control: the director that grants creatures their attacks on
// the players, built on the first step with the "engagement" section switched on.
#include "ai/KRSpawnController.h"

#include "ai/KRClassicAIController.h"
#include "ai/KREngagementDirector.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRProfiler.h"

#include <algorithm>

void KRSpawnController::runEngagement(double nowSeconds)
{
    if (!engagementDirector) {
        if (!configuration || !configuration->engagement.enabled) return;
        engagementDirector = std::make_unique<KREngagementDirector>(configuration->engagement,
                                                                    map ? map->getTileLength() : 16.0f);
    }
    KRProfileScope scope("AI_Engagement");
    const double dt = lastEngagementStep < 0.0 ? 0.0 : std::clamp(nowSeconds - lastEngagementStep, 0.0, 0.25);
    lastEngagementStep = nowSeconds;
    std::vector<KREngagementRequest> requests;
    for (const auto& creature : liveCreatures) {
        if (!creature) continue;
        if (creature->dead)
            engagementDirector->noteAttackerDown(creature->getUniqueId());
        else if (creature->engagementRequest)
            requests.push_back(*creature->engagementRequest);
    }
    engagementDirector->step(nowSeconds, dt, engagementPlayers, requests);
    for (const auto& creature : liveCreatures) {
        if (creature) creature->setEngagement(&engagementDirector->snapshot());
    }
}

void KRSpawnController::noteStrike(std::uint8_t player, std::uint64_t creature, float damage, bool downed, double now)
{
    if (engagementDirector) engagementDirector->noteStrike(player, creature, damage, downed, now);
}

const KREngagementSnapshot* KRSpawnController::engagementSnapshot() const
{
    return engagementDirector ? &engagementDirector->snapshot() : nullptr;
}
