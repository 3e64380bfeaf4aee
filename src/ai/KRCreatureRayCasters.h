// The creatures and remote players offered to the map ray scene's creature structure: each caster
// places (and on request poses) its body's mesh for the frame. The casters are made on the main
// thread; their place functions may run on the AI worker pool, one per body.
#pragma once
#include "render/core/KRTerrainRayScene.h"

#include <memory>

class KRClassicAIController;
class KRRemotePlayerController;

// A classic creature, placed and posed as a shot would find it now; the creature must outlive
// the frame.
KRTerrainRayScene::CreatureCaster casterFor(KRClassicAIController& creature);
// A remote player's body, held weakly: a body gone, or without a mesh, is not placed.
KRTerrainRayScene::CreatureCaster casterFor(const std::shared_ptr<KRRemotePlayerController>& body);
