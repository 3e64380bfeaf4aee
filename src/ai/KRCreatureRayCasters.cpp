#include "ai/KRCreatureRayCasters.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureShotTrace.h"
#include "network/KRRemotePlayerController.h"
#include "world/core/KRGeometry.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kCasterModelToWorld = 0.0625f;

} // namespace

KRTerrainRayScene::CreatureCaster casterFor(KRClassicAIController& creature)
{
    KRTerrainRayScene::CreatureCaster caster;
    caster.body = &creature;
    caster.position = creature.position;
    caster.place = [&creature](bool pose, KRTerrainRayScene::CreaturePlacement& placement) {
        KRCreaturePose placed;
        if (!(pose ? poseCreature(creature, nullptr, placed) : placeCreature(creature, nullptr, placed))) return false;
        placement.geometry = placed.geometry;
        placement.externallyPosed = placed.externalPose;
        placement.transform = placed.externalPose ? placed.instance
                                                  : glm::translate(glm::mat4(1.0f), placed.position) * placed.rotation *
                                                        glm::scale(glm::mat4(1.0f), glm::vec3(kCasterModelToWorld));
        return true;
    };
    return caster;
}

KRTerrainRayScene::CreatureCaster casterFor(const std::shared_ptr<KRRemotePlayerController>& body)
{
    KRTerrainRayScene::CreatureCaster caster;
    caster.body = body.get();
    if (body) caster.position = body->getPosition();
    caster.place = [weak = std::weak_ptr<KRRemotePlayerController>(body)](bool pose,
                                                                        KRTerrainRayScene::CreaturePlacement& placement) {
        const std::shared_ptr<KRRemotePlayerController> controller = weak.lock();
        KRGeometry* mesh = controller ? controller->geometry.get() : nullptr;
        if (mesh == nullptr) return false;
        if (pose) mesh->ComputeAnimatedVerticesForHitDetectionFromCurrentPose(1.0f, mesh->bodyBend, mesh->pitchBend);
        placement.geometry = mesh;
        placement.externallyPosed = mesh->externalPose;
        placement.transform = mesh->GetWorldTransform(0);
        return true;
    };
    return caster;
}
