#include "main/KRSessionRecord.h"

#include "ai/KRAnimalCallSystem.h"
#include "ai/KRChaseRouteMaps.h"
#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureContactResolver.h"
#include "ai/KRPackScriptDirector.h"
#include "ai/KRPathfindingService.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "main/KRSkyView.h"
#include "platform/shell/KRScriptedRun.h"

KRSessionRecord::KRSessionRecord() = default;

KRSessionRecord::~KRSessionRecord() { tearDown(); }

void KRSessionRecord::tearDown()
{
    scriptedRun.reset();
    skyView.reset();
    localKiller = nullptr;
    packScripts.reset();
    animalCalls.reset();
    contactResolver.reset();
    spawning.stop(*this);
    chaseRoutes.reset();
    KRClassicAIController::clearChannelNavQueue();
    KRClassicAIController::s_pathfindingService = nullptr;
    pathfinding.reset();
    map.reset();
    rsc.reset();
}
