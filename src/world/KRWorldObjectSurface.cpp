#include "world/KRWorldObjectSurface.h"

#include "legacy/KRTexture.h"
#include "platform/KRClock.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRFoliagePushField.h"
#include "world/KRObjectCharField.h"
#include "world/KRTrunkFlexField.h"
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
    if (model) model->applyPushExtent(program);
}

void KRWorldObjectSurface::applyWindUniforms(KRRhiShaderProgram& program, const KRWorldModel* model)
{
    const KRGeometry* geometry = model ? model->getGeometry() : nullptr;
    KRGeometry::loadWindConfig();
    const bool windOn = KRGeometry::s_wind_enabled;
    program.setFloat("windStrength", windOn ? m_windStrength : 0.0f);
    program.setVec2("windDirection", m_windDirection);
    program.setFloat("windInfluence", geometry ? geometry->windInfluence : 0.0f);
    program.setFloat("uPushable", geometry && geometry->pushable ? 1.0f : 0.0f);
    program.setFloat("tremorStrength", windOn ? m_groundTremor * KRGeometry::s_wind_tremor_scale : 0.0f);
    if (m_pushField) m_pushField->applyToShader(program);
    if (m_trunks) m_trunks->applyToShader(program);
    applyObjectChar(program);
    program.setFloat("windSpeed", KRGeometry::s_wind_speed);
    program.setFloat("gustSpeedScale", KRGeometry::s_wind_gust_speed_scale);
    program.setFloat("gustAmpScale", KRGeometry::s_wind_gust_amp_scale);
    if (m_windTime > 0.0f) program.setFloat("time", m_windTime);
}

void KRWorldObjectSurface::applyObjectChar(KRRhiShaderProgram& program)
{
    const double now = krClockSeconds();
    if (now != m_marks.time) {
        m_marks.time = now;
        m_marks.charCount = m_charField ? m_charField->select(m_viewer, now, m_marks.charSpots.data(),
                                                              m_marks.charStates.data(), maxMarks)
                                        : 0;
        m_marks.bloodCount = m_charField ? m_charField->selectBlood(m_viewer, now, m_marks.bloodSpots.data(),
                                                                    m_marks.bloodStates.data(),
                                                                    m_marks.bloodTints.data(), maxMarks)
                                         : 0;
    }
    program.setInt("uCharCount", m_marks.charCount);
    if (m_marks.charCount > 0) {
        program.setVec4Array("uCharSpot", m_marks.charSpots.data(), m_marks.charCount);
        program.setVec4Array("uCharState", m_marks.charStates.data(), m_marks.charCount);
    }
    program.setInt("uBloodCount", m_marks.bloodCount);
    if (m_marks.bloodCount > 0) {
        program.setVec4Array("uBloodSpot", m_marks.bloodSpots.data(), m_marks.bloodCount);
        program.setVec4Array("uBloodState", m_marks.bloodStates.data(), m_marks.bloodCount);
        program.setVec4Array("uBloodTint", m_marks.bloodTints.data(), m_marks.bloodCount);
    }
}
