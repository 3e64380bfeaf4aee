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
#include "world/KRInstancedWater.h"
#include "world/KRTerrainFrameUniforms.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"
#include "world/core/KRWorldModel.h"

namespace {

bool drawsFarSprites(const KRWorldModel& model)
{
    return model.getFarGeometry() != nullptr && model.impostorReady;
}

// The sprite's texture: the baked impostor with its own channel order, else the far mesh's texture.
void bindSpriteTexture(KRRhiShaderProgram& program, const KRSimpleGeometry& far)
{
    KRRhiTexture* impostor = far.getImpostorTexture();
    KRRhiTexture* texture = impostor ? impostor : (far.getTexture() ? far.getTexture()->albedo() : nullptr);
    program.setInt("basic_texture", 0);
    if (texture) program.bindTexture("basic_texture", texture);
    program.setBool("albedoIsBGR", impostor ? far.impostorIsBGR() : true);
}

// Both quads of the sprite cross, the core or the fringe.
void drawSpriteCross(KRSimpleGeometry& far, ShaderProgram& program, bool fringe, const KRRhiFixedFunction* state)
{
    KRRhiShaderProgram& native = *program.program;
    native.setBool("uBillboardFringe", fringe);
    for (int quad = 0; quad < 2; ++quad) {
        native.setInt("uBillboardQuad", quad);
        far.DrawInstancesMeshLayout(program, state);
    }
}

} // namespace

void TerrainRenderer::drawFarSprites(ShaderProgram& program, KRWorldModel& model, const Camera& camera,
                                     bool shadowsAfter, bool creatureShadowsAfter, const KRRhiFixedFunction* state)
{
    const float cutoff = m_objectBillboards.cutoff(), half = m_objectBillboards.fadeHalf();
    KRSimpleGeometry* far = model.getFarGeometry();
    if (cutoff <= 0.0f || !drawsFarSprites(model)) return;
    const KRObjectBillboards::FarSpriteView& view = m_objectBillboards.farSpriteView(camera);
    if (model.updateFarVisibleInstances(view.frustum, view.position, cutoff - half - view.slack) == 0) return;

    KRRhiShaderProgram& native = *program.program;
    native.setBool("uBillboard", true);
    native.setVec3("uCameraUp", {0.0f, 1.0f, 0.0f});
    native.setVec3("uBillboardNormal", KRObjectBillboards::billboardNormal(glm::normalize(camera.forward), camera.up));
    for (const char* off : {"useAnimation", "useAnimatedNormals", "hasCreatureNormalMap", "hasCreatureMaterialMap",
                            "hasCreatureHeightMap", "enableShadows", "enableCreatureShadows"}) {
        native.setBool(off, false);
    }
    setLodFadeUniforms(native, 2, cutoff, half);
    bindSpriteTexture(native, *far);

    drawSpriteCross(*far, program, false, state);
    KRRhiFixedFunction fringe = state ? *state : objectState(false, false);
    fringe.depth.write = false;
    drawSpriteCross(*far, program, true, &fringe);

    native.setBool("uBillboardFringe", false);
    native.setInt("uBillboardQuad", 0);
    native.setBool("uBillboard", false);
    native.setBool("albedoIsBGR", KRWorldObjectSurface::meshAlbedoIsBGR(&model));
    setLodFadeUniforms(native, 0, 0.0f, 0.0f);
    native.setBool("enableShadows", shadowsAfter);
    native.setBool("enableCreatureShadows", creatureShadowsAfter);
}

void TerrainRenderer::setLodFadeUniforms(KRRhiShaderProgram& program, int mode, float centre, float half)
{
    program.setInt("uLodFadeMode", mode);
    program.setFloat("uLodFadeStart", centre - half);
    program.setFloat("uLodFadeEnd", centre + half);
}

KRTerrainFrameValues TerrainRenderer::objectFrameValues(const Camera& camera, double now) const
{
    KRTerrainFrameValues values = frameValues(camera.viewProjection, glm::mat4(1.0f), camera, static_cast<float>(now));
    values.projectionView = camera.projection * camera.getViewMatrix();
    values.cloudShadowStrength = m_appearance.cloudShadowStrength;
    values.sunDayStrength = sunDayStrength;
    values.lightPosition = objectLightPosition;
    return values;
}

float TerrainRenderer::objectDistanceLimit(const KRWorldModel& model) const
{
    return drawsFarSprites(model) ? m_objectBillboards.cutoff() + m_objectBillboards.fadeHalf() : 0.0f;
}

std::int64_t TerrainRenderer::selectObjectModel(KRWorldModel& model, const Frustum& frustum, const Camera& camera,
                                                double now, bool& fade)
{
    const float cutoff = m_objectBillboards.cutoff();
    std::int64_t visible = 0;
    {
        KRProfileScope scope("Obj_Cull");
        visible = model.updateVisibleInstances(frustum, camera.position, objectDistanceLimit(model));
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
    m_fog.setupFogUniforms(&program, true, KRObjectProgramUnits::fogNoise, KRObjectProgramUnits::fogFlow, -1);
    KRWorldObjectSurface::bindObjectSurface(program, &model);
    applyTerrainCloudExposure(&program);
    program.setBool("enableShadows", false);
    program.setBool("enableCreatureShadows", false);
    if (model.maxRenderDistance >= 0.0f) program.setFloat("view_distance", model.maxRenderDistance * 16.0f);
    if (m_chunks->hugeMap()) program.setBool("enableCloudShadows", false);
    sendWaterBobAndCoverage(program, model);
    sendModelStageUniforms(*model.getGeometry());
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::objectView(), values);
    m_objectSurface.applyWindUniforms(program, &model);
}

void TerrainRenderer::sendWaterBobAndCoverage(KRRhiShaderProgram& program, const KRWorldModel& model)
{
    const bool floats = (model.getObjectInfo()->flags & KRWorldObjectPlacement::kFloatsOnWater) != 0;
    program.setFloat("waterBobAmount", floats ? 1.0f : 0.0f);
    KRRhiTexture* shore = m_instancedWater ? m_instancedWater->shoreDistanceTexture() : nullptr;
    if (floats && shore) {
        program.setInt("shoreDistanceTexture", KRObjectProgramUnits::shoreDistance);
        program.bindTexture("shoreDistanceTexture", shore);
    }
    program.setFloat("opaqueCoverage", model.opaqueCoverage);
    program.setFloat("foliageRatio", model.foliageShare);
}

// The model stages shared with creatures also read the scale, the fade and the impact list.
void TerrainRenderer::sendModelStageUniforms(const KRGeometry& geometry)
{
    KRRhiShaderProgram& program = *geometry.shader->program;
    program.setFloat("characterScale", geometry.characterScale);
    program.setFloat("customAlpha", geometry.customAlpha);
    geometry.uploadBulletImpacts(geometry.shader.get());
}

void TerrainRenderer::drawObjectModel(ShaderProgram& program, KRWorldModel& model, const Camera& camera,
                                      std::int64_t visible, bool fade, bool shadowsAfter,
                                      const KRRhiFixedFunction* state)
{
    KRRhiShaderProgram& native = *program.program;
    drawFarSprites(program, model, camera, shadowsAfter, false, state);
    if (visible > 0) {
        setLodFadeUniforms(native, fade ? 1 : 0, m_objectBillboards.cutoff(), m_objectBillboards.fadeHalf());
        model.getGeometry()->DrawInstancesWithShader(&program, state);
        setLodFadeUniforms(native, 0, 0.0f, 0.0f);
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
        drawObjectModel(*geometry->shader, *model, camera, visible, fade, false, state);
    }
}

void TerrainRenderer::sendBillboardUniforms(KRRhiShaderProgram& program, const KRWorldModel& model,
                                            const Camera& camera, const KRTerrainFrameValues& values)
{
    const glm::vec3 look = glm::normalize(camera.forward);
    const glm::vec3 right = glm::normalize(glm::cross(look, camera.up));
    glm::vec3 up = glm::cross(right, look);
    if (up.y < 0.0f) up = -up;
    program.setBool("uBillboard", true);
    program.setVec3("uCameraRight", right);
    program.setVec3("uCameraUp", up);
    program.setBool("enableShadows", false);
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::billboardLighting(), values);
    if (model.maxRenderDistance >= 0.0f) program.setFloat("view_distance", model.maxRenderDistance * 16.0f);
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::mapExtent(), values);
    m_fog.setupFogUniforms(&program, false, KRObjectProgramUnits::fogNoise, KRObjectProgramUnits::fogFlow, -1);
    program.setVec4("reflectionClipPlane", reflectionClipPlane);
    program.setVec4("reflectionClipFloor", reflectionClipFloor);
}

void TerrainRenderer::RenderObjectsBillboard(const Camera& camera, float minDistance, const KRRhiFixedFunction* state)
{
    if (!m_rsc) return;
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    const KRTerrainFrameValues values = frameValues(camera.viewProjection, glm::mat4(1.0f), camera, 0.0f);
    for (int index = 0; index < m_rsc->getWorldModelCount(); ++index) {
        KRWorldModel* model = m_rsc->getWorldModel(index);
        if (!model || model->hidden || !drawsFarSprites(*model)) continue;
        KRSimpleGeometry& far = *model->getFarGeometry();
        ShaderProgram* program = far.getShader();
        if (!program || model->updateFarVisibleInstances(frustum, camera.position, minDistance) == 0) continue;
        far.Update(camera);
        sendBillboardUniforms(*program->program, *model, camera, values);
        model->renderFarInstances(state);
        program->program->setBool("uBillboard", false);
        program->program->setVec4("reflectionClipPlane", glm::vec4(0.0f));
        program->program->setVec4("reflectionClipFloor", glm::vec4(0.0f));
    }
}
