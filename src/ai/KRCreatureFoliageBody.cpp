#include "ai/KRCreatureFoliageBody.h"

#include "ai/KRClassicAIController.h"

KRFoliagePushField::Creature foliageBodyOf(const KRClassicAIController& creature)
{
    KRFoliagePushField::Creature body;
    body.id = creature.getUniqueId();
    body.position = creature.position;
    creature.getWorldAABB(body.boundsMin, body.boundsMax);
    body.bodyRadius = creature.config.collisionRadius;
    body.weight = creature.config.weight;
    body.lying = creature.dead || creature.knockedOut;
    body.groundContact = creature.hasGroundContact();
    const glm::vec3 look = creature.getLookDirection();
    body.look = {look.x, look.z};
    return body;
}
