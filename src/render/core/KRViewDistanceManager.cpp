#include "render/core/KRViewDistanceManager.h"

#include "rhi/KRRhiDevice.h"

namespace {

constexpr float kMapModeViewDistance = 100000.0f;

float lowerTo(float distance, float cap)
{
    return (cap > 0.0f && cap < distance) ? cap : distance;
}

} // namespace

KRViewDistanceManager& KRViewDistanceManager::instance()
{
    static KRViewDistanceManager manager;
    return manager;
}

void KRViewDistanceManager::updateBaseViewDistance(float distance)
{
    if (distance == baseViewDistance) {
        return;
    }
    baseViewDistance = distance;
    recomputeEffectiveViewDistance();
}

void KRViewDistanceManager::setVisibilityMultiplier(float multiplier)
{
    if (multiplier == visibilityMultiplier) {
        return;
    }
    visibilityMultiplier = multiplier;
    recomputeEffectiveViewDistance();
}

void KRViewDistanceManager::setVisionRangeFloor(float floor)
{
    if (floor == visionRangeFloor) {
        return;
    }
    visionRangeFloor = floor;
    recomputeEffectiveViewDistance();
}

void KRViewDistanceManager::recomputeEffectiveViewDistance()
{
    effectiveViewDistance = baseViewDistance * visibilityMultiplier;
    if (visionRangeFloor > 0.0f && effectiveViewDistance < visionRangeFloor) {
        effectiveViewDistance = visionRangeFloor;
    }
}

float KRViewDistanceManager::shaderViewDistance() const
{
    return lowerTo(lowerTo(effectiveViewDistance, viewDistanceCap), missionViewRange);
}

void KRViewDistanceManager::applyToShader(KRRhiShaderProgram* program) const
{
    if (program != nullptr) {
        program->setFloat("view_distance", shaderViewDistance());
    }
}

void KRViewDistanceManager::applyMapModeToShader(KRRhiShaderProgram* program) const
{
    if (program != nullptr) {
        program->setFloat("view_distance", kMapModeViewDistance);
    }
}
