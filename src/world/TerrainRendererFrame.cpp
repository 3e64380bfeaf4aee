// The per-frame half of the terrain renderer: the frame uniforms of one view, the culled and
// sorted chunk draws, and the render state of the world-object passes.
#include "world/TerrainRenderer.h"

#include "legacy/KRTerrainTextureSet.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "player/core/Transform.h"
#include "render/core/Frustum.h"
#include "render/core/KRRayVisibility.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRInstancedWater.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/KRTerrainFrameUniforms.h"
#include "world/core/KRShadowManager.h"

#include <optional>
#include <sstream>
#include <span>
#include <utility>

namespace {

std::optional<KRRhiFixedFunction> stateOf(const KRRhiFixedFunction* state)
{
    return state ? std::optional<KRRhiFixedFunction>(*state) : std::nullopt;
}

} // namespace

void TerrainRenderer::advanceTrails(double now)
{
    KRProfileScope scope("Terr_TrailMap");
    // Secondary views (reflections, probes) update in between; the fade follows main-view time only.
    const float dt = static_cast<float>(now - lastMainUpdateTime);
    if (lastMainUpdateTime > 0.0 && dt > 0.0f && dt < 1.0f) {
        KRProfileScope decay("Terr_TrailDecay");
        m_trails->decay(dt);
    }
    {
        KRProfileScope stamps("Terr_TrailStamps");
        m_trails->processStampQueue();
    }
    KRProfileScope upload("Terr_TrailUpload");
    m_trails->uploadToGPU();
}

KRTerrainFrameValues TerrainRenderer::frameValues(const glm::mat4& mvp, const glm::mat4& model, const Camera& camera,
                                                  float time) const
{
    KRTerrainFrameValues values;
    values.mvp = mvp;
    values.model = model;
    values.view = camera.getViewMatrix();
    values.projection = camera.projection;
    values.time = time;
    values.cameraPos = camera.position;
    values.cameraUnderwater = cameraUnderwater;
    values.uwClarity = uwClarity;
    values.visibilityMultiplier = m_appearance.visibilityMultiplier;
    values.hdrEnabled = m_appearance.hdrEnabled;
    values.sunStrength = sunStrength;
    values.ambientScale = ambientScale;
    values.terrainSunSheen = terrainSunSheen;
    values.dawnFogIntensity = dawnFogIntensity;
    values.timeOfDay = m_appearance.timeOfDay;
    values.lightAmplificationMode = m_appearance.lightAmplificationMode;
    values.editorMode = editorMode;
    values.reflectionClipPlane = reflectionClipPlane;
    values.reflectionClipFloor = reflectionClipFloor;
    values.rainIntensity = m_appearance.rainIntensity;
    values.weatherVeil = weatherVeil;
    values.weatherVeilTint = weatherVeilTint;
    values.distanceColor = distanceColor;
    values.tileWidth = m_map->getTileLength();
    values.terrainWidth = static_cast<float>(m_map->getWidth());
    values.terrainHeight = static_cast<float>(m_map->getHeight());
    return values;
}

void TerrainRenderer::sendTerrainFrameUniforms(KRRhiShaderProgram& program, const KRTerrainFrameValues& values)
{
    KRTerrainFrameUniforms::send(program, KRTerrainFrameUniforms::terrain(), values);
    program.setBool("edgeBlending", m_edgeBlending);
    program.setInt("uTextureIndexMap", 11);
    if (m_edgeBlending) {
        program.setFloat("blendWidth", m_edges.blendWidth());
        program.setBool("debugSplatEdges", debugSplatEdges);
    }
    const bool slim = m_chunks->slimGeometry();
    program.setBool("slimGeometry", slim);
    if (slim && !m_edgeBlending) {
        program.setInt("uTextureIndexMap", 11);
        program.setInt("uTextureIndexMapB", 15);
    }
}

void TerrainRenderer::sendWaterFrameUniforms(const KRTerrainFrameValues& values)
{
    const std::pair<ShaderProgram*, std::span<const KRFrameUniform>> waters[] = {
        {m_programs.waterSurface.get(), KRTerrainFrameUniforms::waterSurface()},
        {m_programs.waterEdge.get(), KRTerrainFrameUniforms::waterEdge()},
        {m_programs.oceanWater.get(), KRTerrainFrameUniforms::ocean()},
        {m_programs.oceanFloor.get(), KRTerrainFrameUniforms::oceanFloor()},
        {m_programs.waterEditor.get(), KRTerrainFrameUniforms::waterEditor()},
    };
    for (const auto& [program, list] : waters) {
        if (program) {
            KRTerrainFrameUniforms::send(*program->program, list, values);
        }
    }
}

void TerrainRenderer::Update(const Transform& transform, const Camera& camera, bool secondaryView)
{
    if (!secondaryView) {
        viewMatrix = camera.getViewMatrix();
        projectionMatrix = camera.projection;
        cameraPosition = camera.position;
        m_objectSurface.setViewer(camera.position);
        if (m_trails) {
            advanceTrails(krClockSeconds());
        }
    }
    const glm::mat4& model = transform.getModelMatrix();
    const glm::mat4 mvp = camera.viewProjection * model;
    const double now = krClockSeconds();
    const KRTerrainFrameValues values = frameValues(mvp, model, camera, static_cast<float>(now));
    if (KRRhiShaderProgram* terrain = terrainProgram()) {
        sendTerrainFrameUniforms(*terrain, values);
    }
    m_fog.precomputeCameraFogData(camera.position);
    sendWaterFrameUniforms(values);
    frameModelMatrix = model;
    frameMVP = mvp;
    lastUpdateTime = now;
    if (!secondaryView) {
        lastMainUpdateTime = now;
    }
}

void TerrainRenderer::bindUnderwaterState(KRRhiShaderProgram& program)
{
    program.setInt("underwaterStateTexture", 1);
    if (m_underwaterState) {
        program.bindTexture("underwaterStateTexture", m_underwaterState.get());
    }
}

void TerrainRenderer::bindOptionalMaps(KRRhiShaderProgram& program)
{
    if (m_textureIndexMap) {
        program.setInt("uTextureIndexMap", 11);
        program.bindTexture("uTextureIndexMap", m_textureIndexMap.get());
    }
    if (m_secondaryIndexMap) {
        program.setInt("uTextureIndexMapB", 15);
        program.bindTexture("uTextureIndexMapB", m_secondaryIndexMap.get());
    }
    if (m_detailNoise) {
        program.setInt("uDetailTexture", 12);
        program.bindTexture("uDetailTexture", m_detailNoise.get());
    }
    if (m_rays.rayVisibilityTerrain) {
        terrainRayVisibility ? terrainRayVisibility->bind(program) : KRRayVisibility::clear(program);
    }
    if (m_trails && m_trails->hasGPUTexture()) {
        m_trails->bind(program, "uTrailMap", 13);
        program.setBool("trailsEnabled", true);
    } else {
        program.setBool("trailsEnabled", false);
    }
}

void TerrainRenderer::sendClassicLightmapForDraw(KRRhiShaderProgram& program)
{
    if (m_classic.enabled() && m_classic.texture()) {
        program.setInt("classicLightmap", KRTerrainClassicLightmap::textureUnit);
        program.bindTexture("classicLightmap", m_classic.texture());
        program.setBool("enableClassicLightmap", true);
        program.setBool("classicLightmapFull", m_classic.full());
    } else {
        program.setBool("enableClassicLightmap", false);
    }
}

void TerrainRenderer::sendCommonDrawUniforms(KRRhiShaderProgram& program)
{
    program.setFloat("rainIntensity", m_appearance.rainIntensity);
    program.setFloat("weatherVeil", weatherVeil);
    program.setVec3("weatherVeilTint", weatherVeilTint);
    program.setInt("uTerrainTextures", 7);
    if (KRRhiTexture* array = terrainTextureArray()) {
        program.bindTexture("uTerrainTextures", array);
    }
    bindUnderwaterState(program);
    bindPuddles();
    if (KRRhiTexture* fogColor = m_instancedWater ? m_instancedWater->underwaterFogColorTexture() : nullptr) {
        program.setInt("underwaterFogColorTexture", 10);
        program.bindTexture("underwaterFogColorTexture", fogColor);
    }
    bindTerrainSkyTexture();
    program.setFloat("cloudShadowStrength", m_appearance.cloudShadowStrength);
    bindTerrainSurfaceMaterials(&program);
    bindOptionalMaps(program);
    sendClassicLightmapForDraw(program);
    program.setBool("enableDynamicShadows", false);
    m_fog.setupFogUniforms(&program, true, 13, 14, 2);
    bindTerrainSkyTexture();
    applyTerrainCloudExposure(&program);
}

void TerrainRenderer::drawGroundMeshes(const Camera& camera, KRRhiShaderProgram& program,
                                       const KRRhiFixedFunction* state)
{
    if (m_chunks->groundMeshes().empty()) {
        return;
    }
    const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
    program.setBool("slimGeometry", false);
    program.setBool("groundMesh", true);
    for (const auto& [id, mesh] : m_chunks->groundMeshes()) {
        if (KRTerrainChunkDraw::inView(mesh, frustum, camera.position)) {
            KRTerrainChunkDraw::draw(m_device, mesh, program, stateOf(state));
        }
    }
    program.setBool("groundMesh", false);
    program.setBool("slimGeometry", m_chunks->slimGeometry());
}

void TerrainRenderer::RenderChunked(const Camera& camera, const KRRhiFixedFunction* state)
{
    KRRhiShaderProgram* terrain = terrainProgram();
    if (!terrain) {
        return;
    }
    sendCommonDrawUniforms(*terrain);
    s_chunksTotal += m_chunks->chunks().size();
    m_drawList.collect(m_chunks->chunks(), camera.viewProjection, camera.position);
    for (const auto& entry : m_drawList.entries()) {
        ++s_chunksDrawn;
        KRTerrainChunkDraw::draw(m_device, *entry.second, *terrain, stateOf(state));
    }
    drawGroundMeshes(camera, *terrain, state);
}

void TerrainRenderer::RenderWithShadows(const Camera& camera, KRShadowManager* shadowManager, bool,
                                        const KRRhiFixedFunction* state)
{
    // The static sun map once a frame has been baked into it; the ground draws unshadowed before.
    const bool baked = shadowManager != nullptr && shadowManager->hasStaticFrame && shadowManager->staticMap.usable();
    sunShadowMap = baked ? shadowManager->staticMap.texture.get() : nullptr;
    if (baked) {
        sunLightSpaceMatrix = shadowManager->lightSpaceMatrix;
        sunShadowDepthRange = shadowManager->depthRange;
    }
    RenderChunked(camera, state);
}

std::string TerrainRenderer::takeCullReport()
{
    std::ostringstream line;
    line << "[TerrainCull] drew " << s_chunksDrawn << " / " << s_chunksTotal << " chunks";
    if (s_chunksTotal != 0) {
        line << " (" << 100 * (s_chunksTotal - s_chunksDrawn) / s_chunksTotal << "% culled)";
    }
    s_chunksDrawn = 0;
    s_chunksTotal = 0;
    return line.str();
}

KRRhiFixedFunction TerrainRenderer::objectState(bool blend, bool clip)
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = true;
    state.depth.compare = KRRhiCompare::Less;
    state.blend = blend;
    const KRRhiBlendFactor source = blend ? KRRhiBlendFactor::SrcAlpha : KRRhiBlendFactor::One;
    const KRRhiBlendFactor destination = blend ? KRRhiBlendFactor::OneMinusSrcAlpha : KRRhiBlendFactor::Zero;
    state.srcColor = state.srcAlpha = source;
    state.dstColor = state.dstAlpha = destination;
    state.colorOp = state.alphaOp = KRRhiBlendOp::Add;
    state.writeMask = 15;
    state.cull = 0;
    state.frontCounterClockwise = true;
    state.fill = 0;
    state.depthBias = 0.0f;
    state.slopeBias = 0.0f;
    state.clipDistances = clip ? 2 : 0;
    state.alphaToCoverage = false;
    state.lineWidth = 1.0f;
    return state;
}
