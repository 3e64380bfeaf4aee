// The dead body's frame: a fall out of the air or into the water, a perch on the water for a
// dead flyer, sliding and settling on the ground, the drag marks it leaves, a tranquilised
// creature falling asleep, and the clip a body lies in.
#include "ai/KRClassicAIController.h"

#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "world/KRTrailMap.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr float kBodyMoving = 0.001f;
constexpr float kDragStampSpread = 1.6f;
constexpr float kSmallestDragStamp = 0.5f;

} // namespace

void KRClassicAIController::runDeadBodyStep(double now, double dt)
{
    const float dtMs = static_cast<float>(dt * 1000.0);
    if (fallAsBody(now, dt, dtMs)) return;
    const bool perched = perchBody();
    const bool sliding = slideVelocity.x != 0.0f || slideVelocity.z != 0.0f;
    if (!ragdollDriven && (speed > kBodyMoving || sliding)) ProcessMovement(dt, dtMs);
    latchSlideImpacts();
    if (!carried && !perched && !ragdollDriven) settleBody(dt);
    stampDragMarks();
    sleepWhenTranquilised(now);
    holdBodyClip();
    updateCollisionTransform();
    lastProcessTime = now;
    updateDebugWindow();
}

bool KRClassicAIController::fallAsBody(double now, double dt, float dtMs)
{
    if (phase != AIPhase::FALL) return false;
    if (behaviorType == BehaviorType::WATER_AMBIENT) {
        AnimateSinkingDead(now, dt, dtMs);
    } else if (behaviorType == BehaviorType::FLYING_AMBIENT) {
        AnimateFlyingDead(now, dt, dtMs);
    } else {
        return false;
    }
    updateCollisionTransform();
    return true;
}

bool KRClassicAIController::perchBody()
{
    if (behaviorType != BehaviorType::FLYING_AMBIENT || carried) return false;
    const float rest = flyerRestHeight(position.x, position.z);
    if (!(rest > groundHeightAt(position.x, position.z))) return false;
    speed = 0.0f;
    position.y = rest;
    return true;
}

float KRClassicAIController::flyerRestHeight(float x, float z) const
{
    const float ground = groundHeightAt(x, z);
    const locomotion::PerchTuning& perch = config.perch;
    const bool floats = perch.enabled() && perch.landsOnWater && (!perch.swimAnim.empty() || !perch.waterIdleGroups.empty());
    if (!floats) return ground;
    const float surface = waterSurfaceAt(x, z);
    if (!(surface - ground > perch.minWaterDepth)) return ground;
    return surface - perch.floatDepth / 16.0f * config.scale;
}

void KRClassicAIController::settleBody(double dt)
{
    const glm::vec3 before = position;
    applyTerrainSliding(dt);
    enforceWaterBoundary(before);
    position.y = groundHeightAt(position.x, position.z);
}

void KRClassicAIController::stampDragMarks()
{
    if (!s_trailMap || carried) return;
    if (!contactProbesBuilt) computeGroundContactProbes();
    const float size = config.scale / 16.0f;
    const float strength = std::clamp(config.weight * 0.08f + 0.3f, 0.35f, 0.65f);
    const float cosine = std::cos(alpha);
    const float sine = std::sin(alpha);
    for (const ContactProbe& probe : contactProbes) {
        const float x = position.x + size * probe.x * cosine + size * probe.z * sine;
        const float z = position.z - size * probe.x * sine + size * probe.z * cosine;
        const float radius = std::max(size * probe.radius * kDragStampSpread, kSmallestDragStamp);
        s_trailMap->queueStamp(x, z, radius, strength, TrailStampType::Drag);
    }
}

void KRClassicAIController::sleepWhenTranquilised(double now)
{
    if (!tranquilized || phase != AIPhase::DIE) return;
    if (ragdollDriven && knockOutKill) {
        if (!ragdollResting) return;
        phase = AIPhase::SLEEP;
        std::cout << "AI '" << config.name << "' knocked out - at rest, asleep\n";
        return;
    }
    const auto clip = model ? model->findAnimation(config.dieAnim) : nullptr;
    if (!clip || clip->getDurationMs() <= 0) return;
    if ((now - animationStartTime) * 1000.0 < clip->getDurationMs()) return;
    phase = AIPhase::SLEEP;
    std::cout << "AI '" << config.name << "' tranquilized - entering sleep phase with "
              << (config.sleepAnim.empty() ? "frozen death" : "looping sleep") << " animation\n";
}

void KRClassicAIController::holdBodyClip()
{
    if (phase == AIPhase::SLEEP && !config.sleepAnim.empty()) {
        setAnimation(config.sleepAnim, true);
    } else if (phase == AIPhase::SLEEP || phase == AIPhase::DIE) {
        setAnimation(config.dieAnim, false);
    }
}
