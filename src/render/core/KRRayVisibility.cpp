#include "render/core/KRRayVisibility.h"

#include "rhi/KRRhiDevice.h"

#include <glm/matrix.hpp>

void KRRayVisibility::bind(KRRhiShaderProgram& program) const
{
    program.setBool("rayVisibility", true);
    program.bindTexture("uRayVisibility", visibility);
    program.bindTexture("uRayLampsA", lampsA);
    program.bindTexture("uRayLampsB", lampsB);
    program.bindTexture("uRayPrepassDepth", prepassDepth);
    if (reflection != nullptr) program.bindTexture("uRayReflection", reflection);
    program.setInt("rayReflectionStride", reflectionStride);
    program.setMat4("rayVisibilityView", view);
    program.setMat4("rayVisibilityProjection", projection);
    const bool match = prepassPosition != nullptr && prepassNormal != nullptr;
    program.setBool("rayVisibilityMatch", match);
    if (match) {
        program.bindTexture("uRayPrepassPosition", prepassPosition);
        program.bindTexture("uRayPrepassNormal", prepassNormal);
        program.setMat4("rayVisibilityInverseViewProjection", glm::inverse(projection * view));
    }
}

void KRRayVisibility::clear(KRRhiShaderProgram& program)
{
    program.setBool("rayVisibility", false);
    program.setBool("rayVisibilityMatch", false);
}
