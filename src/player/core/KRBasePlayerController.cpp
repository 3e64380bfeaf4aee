#include "player/core/KRBasePlayerController.h"

#include "player/core/ICapsuleCollision.h"

#include <utility>

KRBasePlayerController::KRBasePlayerController(std::shared_ptr<V2MapFile> map,
                                               std::shared_ptr<V2MapRscFile> mapResources)
    : m_map(std::move(map)), m_mapResources(std::move(mapResources))
{
}

KRBasePlayerController::~KRBasePlayerController() = default;

void KRBasePlayerController::rebindMap(std::shared_ptr<V2MapFile> newMap,
                                       std::shared_ptr<V2MapRscFile> newMapResources)
{
    m_map = std::move(newMap);
    m_mapResources = std::move(newMapResources);
}

void KRBasePlayerController::setCapsuleCollision(std::unique_ptr<ICapsuleCollision>)
{
}

void KRBasePlayerController::setSensoryCapabilities(float sightRange, float hearingRange, float terrainRadius,
                                                    bool omniscient)
{
    m_sightRange = sightRange;
    m_hearingRange = hearingRange;
    m_terrainRadius = terrainRadius;
    m_omniscient = omniscient;
}
