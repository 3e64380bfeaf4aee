// What the player-relative spawner and the spacing ask of a creature: ambient scenery with dulled
// senses, and whether the creature may be pushed aside.
#include "ai/KRClassicAIController.h"

#include <algorithm>

void KRClassicAIController::markAsScenery()
{
    scenery = true;
    timeOfDay.sensesDulled = true;
    config.vision = std::min(config.vision, 4.0f);
    config.useSmellDetection = false;
}

bool KRClassicAIController::pinnedForSpacing() const
{
    if (feeding) return true;
    const bool killing = phase == AIPhase::EAT || kill.eating || kill.pending;
    if (!dead && !kill.handled && killing) return true;
    if (config.walkSpeed <= 0.0f && config.runSpeed <= 0.0f) return true;
    return carried;
}
