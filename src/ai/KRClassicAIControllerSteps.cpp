// The steps of the behaviours, senses, movement and bookkeeping that the frame driver calls.
// Each is completed with its concern; until then it leaves the creature as it is.
#include "ai/KRClassicAIController.h"

void KRClassicAIController::followPack() {}
void KRClassicAIController::holdFeeding(double, double) {}
void KRClassicAIController::checkSlopeEscapeAndStall(double) {}
void KRClassicAIController::updatePathRouting(double now) { lastPathRoutingTime = now; }
void KRClassicAIController::reactToProximity(double) {}
void KRClassicAIController::suppressZigzagAndNavigateChannels(double) {}
void KRClassicAIController::AnimatePredator(double, double, float) {}
void KRClassicAIController::AnimateApexPredator(double, double, float) {}
void KRClassicAIController::AnimateDefensiveCharger(double, double, float) {}
void KRClassicAIController::AnimateHerbivore(double, double, float) {}
void KRClassicAIController::reportPackLeadership(double) {}
void KRClassicAIController::updateDebugWindow() {}
void KRClassicAIController::refreshChaseRoutes(const KRChaseRouteMaps&) {}
