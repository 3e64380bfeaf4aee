#include "render/core/KRViewDistanceManager.h"

#include "rhi/KRRhiDevice.h"

#include <algorithm>

KRViewDistanceManager& KRViewDistanceManager::instance()
{
    static KRViewDistanceManager manager;
    return manager;
}

float KRViewDistanceManager::effectiveDistance() const
{
    float distance = std::max(baseDistance * multiplier, visionFloor);
    for (float cap : {visibilityCap, visionCap}) {
        if (cap > 0.0f) {
            distance = std::min(distance, cap);
        }
    }
    return distance;
}

void KRViewDistanceManager::applyToShader(KRRhiShaderProgram& program) const
{
    program.setFloat("view_distance", effectiveDistance());
}

void KRViewDistanceManager::applyMapModeToShader(KRRhiShaderProgram& program)
{
    program.setFloat("view_distance", 100000.0f);
}
