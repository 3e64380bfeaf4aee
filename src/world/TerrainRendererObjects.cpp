// The world objects of the map drawn without shadows: each model's instances culled against the
// view and the billboard distance, legacy animations advanced, and the model's own object
// program given the frame's lighting, fog, surface and wind inputs before its instanced draw.
#include "world/TerrainRenderer.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "render/core/Frustum.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRTerrainFrameUniforms.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

namespace {

// Fog noise and flow get units of their own in the object programs: the surface array holds 14
// and the creature shadow map 13.
constexpr int kObjectFogNoiseUnit = 16;
constexpr int kObjectFogFlowUnit = 17;

bool drawsFarSprites(const KRWorldModel& model)
{
    return model.getFarGeometry() != nullptr && model.impostorReady;
}

} // namespace

KRTerrainFrameValues TerrainRenderer::objectFrameValues(const Camera& camera, double now) const
{
    KRTerrainFrameValues values = frameValues(camera.viewProjection, glm::mat4(1.0f), camera, static_cast<float>(now));
    values.projectionView = camera.projection * camera.getViewMatrix();
    values.cloudShadowStrength = m_appearance.cloudShadowStrength;
    values.sunDayStrength = sunDayStrength;
    values.lightPosition = objectLightPosition;
    return values;
}

std::int64_t TerrainRenderer::selectObjectModel(KRWorldModel& model, const Frustum& frustum, const Camera& camera,
                                                double now, bool& fade)
{
    const float cutoff = m_objectBillboards.cutoff();
    std::int64_t visible = 0;
    {
        KRProfileScope scope("Obj_Cull");
        const float limit = drawsFarSprites(model) ? cutoff + m_objectBillboards.fadeHalf() : 0.0f;
        visible = model.updateVisibleInstances(frustum, camera.position, limit);
    }
    fade = cutoff > 0.0f && drawsFarSprites(model);
    if (visible == 0 && !fade) return 0;
    if (model.isAnimated()) model.updateAnimation(now, camera.position);
    return visible;
}

void TerrainRenderer::sendObjectModelUniforms(KRRhiShaderProgram& program, const KRWorldModel& model,
                                              const KRTerrainFrameValues& values)
{
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::objectLighting(), values);
    KRWorldObjectSurface::applyModelExtentUniforms(program, &model);
    m_fog.setupFogUniforms(&program, true, kObjectFogNoiseUnit, kObjectFogFlowUnit, -1);
    KRWorldObjectSurface::bindObjectSurface(program, &model);
    applyTerrainCloudExposure(&program);
    program.setBool("enableShadows", false);
    program.setBool("enableCreatureShadows", false);
    if (model.maxRenderDistance >= 0.0f) program.setFloat("view_distance", model.maxRenderDistance * 16.0f);
    if (m_chunks->hugeMap()) program.setBool("enableCloudShadows", false);
    const bool floats = (model.getObjectInfo()->flags & KRWorldObjectPlacement::kFloatsOnWater) != 0;
    program.setFloat("waterBobAmount", floats ? 1.0f : 0.0f);
    program.setFloat("opaqueCoverage", model.opaqueCoverage);
    program.setFloat("foliageRatio", model.foliageShare);
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::objectView(), values);
    m_objectSurface.applyWindUniforms(program, &model);
}

void TerrainRenderer::drawObjectModel(ShaderProgram& program, KRWorldModel& model, std::int64_t visible, bool fade,
                                      const KRRhiFixedFunction* state)
{
    KRRhiShaderProgram& native = *program.program;
    if (visible > 0) {
        const float cutoff = m_objectBillboards.cutoff(), half = m_objectBillboards.fadeHalf();
        native.setInt("uLodFadeMode", fade ? 1 : 0);
        native.setFloat("uLodFadeStart", cutoff - half);
        native.setFloat("uLodFadeEnd", cutoff + half);
        model.getGeometry()->DrawInstancesWithShader(&program, state);
        native.setInt("uLodFadeMode", 0);
        native.setFloat("uLodFadeStart", 0.0f);
        native.setFloat("uLodFadeEnd", 0.0f);
    }
    native.setBool("hasObjectSurface", false);
    native.setBool("albedoIsBGR", true);
}

void TerrainRenderer::RenderObjects(const Camera& camera, const KRRhiFixedFunction* state)
{
    if (!m_rsc) return;
    const double now = krClockSeconds();
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    const KRTerrainFrameValues values = objectFrameValues(camera, now);
    for (int index = 0; index < m_rsc->getWorldModelCount(); ++index) {
        KRWorldModel* model = m_rsc->getWorldModel(index);
        KRGeometry* geometry = model ? model->getGeometry() : nullptr;
        if (!geometry || model->hidden) continue;
        bool fade = false;
        const std::int64_t visible = selectObjectModel(*model, frustum, camera, now, fade);
        if (visible == 0 && !fade) continue;
        if (!geometry->shader) {
            geometry->DrawInstances(state);
            continue;
        }
        sendObjectModelUniforms(*geometry->shader->program, *model, values);
        drawObjectModel(*geometry->shader, *model, visible, fade, state);
    }
}
