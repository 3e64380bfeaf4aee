// The main view's world objects with the sun's shadows: each distinct object program is given the
// frame's camera, weather, rain occlusion, light, sky, underwater, fog, lighting and flashlight
// inputs once per call; every model then gets its wind, extent, water bob, coverage, shadow and
// surface inputs before its far sprites and its mesh draw. Also the objects' camera depth prepass.
#include "world/TerrainRenderer.h"

#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "render/core/Frustum.h"
#include "rhi/ShaderProgram.h"
#include "world/KRInstancedWater.h"
#include "world/KRTerrainFrameUniforms.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"
#include "world/core/KRShadowManager.h"
#include "world/core/KRWorldModel.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <vector>

namespace {

// Gives the sampler its unit and binds the texture there when there is one.
void bindObjectSampler(KRRhiShaderProgram& program, const char* name, int unit, KRRhiTexture* texture)
{
    program.setInt(name, unit);
    if (texture) program.bindTexture(name, texture);
}

} // namespace

void TerrainRenderer::sendShadowedObjectFrame(KRRhiShaderProgram& program, const KRShadowManager& manager,
                                              const KRTerrainFrameValues& values)
{
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::objectView(), values);
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::objectWeather(), values);
    const bool raining = m_appearance.rainIntensity > 0.0f;
    const bool occluded = rainOcclusionMap && raining;
    if (occluded) {
        bindObjectSampler(program, "rainOcclusionMap", KRObjectProgramUnits::rainOcclusion, rainOcclusionMap);
        program.setMat4("rainOcclusionMatrix", rainOcclusionMatrix);
    }
    program.setBool("hasRainOcclusion", occluded);
    program.setBool("hasRivulets", false);   // the renderer holds no rivulet or beads textures
    program.setBool("hasBeads", false);
    program.setVec3("lightDirection", manager.lightDirection);
    program.setVec3("rayLightDirection", manager.shadingLightDirection);
    program.setBool("raySoftShadows", false);   // the ray scene traces hard shadows only
    program.setVec3("lightPosition", manager.lightPosition);
    objectLightPosition = manager.lightPosition;
    if (KRRhiTexture* sky = daySkyTexture()) bindObjectSampler(program, "skyTexture", KRObjectProgramUnits::sky, sky);
    program.setBool("enableCloudShadows", true);
    program.setFloat("cloudShadowStrength", m_appearance.cloudShadowStrength);
    program.setFloat("tileWidth", values.tileWidth);
    if (m_underwaterState) {
        bindObjectSampler(program, "underwaterStateTexture", KRObjectProgramUnits::underwaterState,
                          m_underwaterState.get());
    }
    if (KRRhiTexture* fog = m_instancedWater ? m_instancedWater->underwaterFogColorTexture() : nullptr) {
        bindObjectSampler(program, "underwaterFogColorTexture", KRObjectProgramUnits::underwaterFogColour, fog);
    }
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::objectPlace(), values);
    m_fog.setupFogUniforms(&program, true, KRObjectProgramUnits::fogNoise, KRObjectProgramUnits::fogFlow, -1);
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::shadowedObjectLighting(), values);
    sendFlashlight(program, KRObjectProgramUnits::flashlightShadow);
}

void TerrainRenderer::sendShadowedObjectModel(KRRhiShaderProgram& program, KRWorldModel& model,
                                              const KRShadowManager& manager)
{
    m_objectSurface.applyWindUniforms(program, &model);
    KRWorldObjectSurface::applyModelExtentUniforms(program, &model);
    sendWaterBobAndCoverage(program, model);
    const bool shadowed = KRShadowManager::shouldCastShadow(&model, false);
    program.setBool("enableShadows", shadowed);
    if (shadowed) {
        program.setFloat("shadowStrength", 1.0f);
        program.setMat4("lightSpaceMatrix", manager.lightSpaceMatrix);
        program.setFloat("shadowDepthRange", manager.depthRange);
        if (KRRhiTexture* map = manager.staticMap.texture.get()) {
            bindObjectSampler(program, "shadowMap", KRObjectProgramUnits::sunShadow, map);
        }
    }
    program.setBool("enableCreatureShadows", false);   // no creature shadow service yet
    KRWorldObjectSurface::bindObjectSurface(program, &model);
    applyTerrainCloudExposure(&program);
    sendModelStageUniforms(*model.getGeometry());
}

void TerrainRenderer::RenderObjectsWithShadows(const Camera& camera, KRShadowManager* shadowManager,
                                               const KRRhiFixedFunction* state)
{
    if (!shadowManager) {
        RenderObjects(camera, state);
        return;
    }
    if (!m_rsc) return;
    const double now = krClockSeconds();
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    const KRTerrainFrameValues values = objectFrameValues(camera, now);
    std::vector<const ShaderProgram*> prepared;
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
        KRRhiShaderProgram& program = *geometry->shader->program;
        if (std::find(prepared.begin(), prepared.end(), geometry->shader.get()) == prepared.end()) {
            prepared.push_back(geometry->shader.get());
            sendShadowedObjectFrame(program, *shadowManager, values);
        }
        sendShadowedObjectModel(program, *model, *shadowManager);
        KRProfileScope scope("Obj_Draw");
        drawObjectModel(*geometry->shader, *model, camera, visible, fade,
                        KRShadowManager::shouldCastShadow(model, false), state);
    }
}

void TerrainRenderer::RenderObjectsToDepth(const Camera& camera, ShaderProgram& program)
{
    if (!m_rsc) return;
    KRRhiShaderProgram& native = *program.program;
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    const glm::mat4 view = glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up);
    native.setMat4("lightSpaceMatrix", camera.projection * view);
    native.setFloat("time", static_cast<float>(krClockSeconds()));
    native.setVec3("swayViewOrigin", camera.position);
    native.setFloat("swayMin", -1.0f);
    native.setFloat("swayMax", 2.0f);
    KRRhiFixedFunction state = KRShadowManager::casterState();
    state.writeMask = 15;
    for (int index = 0; index < m_rsc->getWorldModelCount(); ++index) {
        KRWorldModel* model = m_rsc->getWorldModel(index);
        KRGeometry* geometry = model ? model->getGeometry() : nullptr;
        if (!geometry || model->hidden) continue;
        const std::int64_t visible = model->updateVisibleInstances(frustum, camera.position, objectDistanceLimit(*model));
        if (visible == 0) continue;
        m_objectSurface.applyWindUniforms(native, model);
        KRWorldObjectSurface::applyModelExtentUniforms(native, model);
        geometry->uploadBoneSway(program);
        KRShadowManager::bindAlphaTest(program, *geometry);
        geometry->DrawRaw(program, static_cast<int>(visible), &state);
    }
}
