// A creature's side of a kill: settling down to feed on the body.
#include "ai/KRClassicAIController.h"

void KRClassicAIController::startFeeding(double now, const glm::vec3& where, std::uint8_t victim)
{
    feeding = true;
    eatenPlayerId = victim;
    targetPlace = where;
    phase = AIPhase::EAT;
    speed = 0.0f;
    animationStartTime = now;
}
