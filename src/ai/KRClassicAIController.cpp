#include "ai/KRClassicAIController.h"

KRPathfindingService* KRClassicAIController::s_pathfindingService = nullptr;
