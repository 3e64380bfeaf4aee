#include "world/KRWorldObjectSurface.h"

#include "legacy/KRTexture.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>

namespace {

KRTexture* liveSkin(const KRWorldModel* model)
{
    const KRGeometry* geometry = model ? model->getGeometry() : nullptr;
    return geometry ? geometry->getTexture().get() : nullptr;
}

} // namespace

void KRWorldObjectSurface::setWindState(const glm::vec2& direction, float strength, float time)
{
    m_windDirection = direction;
    m_windStrength = std::clamp(strength, 0.0f, 1.0f);
    m_windTime = time;
}

void KRWorldObjectSurface::setGroundTremor(float tremor)
{
    m_groundTremor = std::max(tremor, 0.0f);
}

bool KRWorldObjectSurface::meshAlbedoIsBGR(const KRWorldModel* model)
{
    const KRTexture* skin = liveSkin(model);
    return !(skin && skin->isHDFromDDS());
}

void KRWorldObjectSurface::bindObjectSurface(KRRhiShaderProgram& program, const KRWorldModel* model)
{
    const KRTexture* skin = liveSkin(model);
    KRRhiTexture* surface = skin ? skin->surfaceArray() : nullptr;
    program.setBool("hasObjectSurface", surface != nullptr);
    program.setBool("albedoIsBGR", meshAlbedoIsBGR(model));
    program.setInt("objectSurfaceMaps", KRObjectProgramUnits::surfaceMaps);
    if (!surface && KRTexture::device()) surface = &KRTexture::neutralSurfaceArray();
    if (surface) program.bindTexture("objectSurfaceMaps", surface);
}

void KRWorldObjectSurface::applyModelExtentUniforms(KRRhiShaderProgram& program, const KRWorldModel* model)
{
    if (!model) return;
    program.setFloat("uPushModelBase", model->boundsMin.y);
    program.setFloat("uPushModelSpan", std::max(model->boundsMax.y - model->boundsMin.y, 0.0f));
}

void KRWorldObjectSurface::applyWindUniforms(KRRhiShaderProgram& program, const KRWorldModel* model) const
{
    const KRGeometry* geometry = model ? model->getGeometry() : nullptr;
    KRGeometry::loadWindConfig();
    const bool windOn = KRGeometry::s_wind_enabled;
    program.setFloat("windStrength", windOn ? m_windStrength : 0.0f);
    program.setVec2("windDirection", m_windDirection);
    program.setFloat("windInfluence", geometry ? geometry->windInfluence : 0.0f);
    program.setFloat("uPushable", geometry && geometry->pushable ? 1.0f : 0.0f);
    program.setFloat("tremorStrength", windOn ? m_groundTremor * KRGeometry::s_wind_tremor_scale : 0.0f);
    program.setFloat("windSpeed", KRGeometry::s_wind_speed);
    program.setFloat("gustSpeedScale", KRGeometry::s_wind_gust_speed_scale);
    program.setFloat("gustAmpScale", KRGeometry::s_wind_gust_amp_scale);
    if (m_windTime > 0.0f) program.setFloat("time", m_windTime);
}
