// The area map seen from above, for the map screen and the radar's live map: the terrain, then
// the world objects, then the water blended over them. Map sizes go in world units here.
#include "world/TerrainRenderer.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRClock.h"
#include "render/core/Frustum.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/ShaderProgram.h"
#include "world/KRInstancedWater.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

namespace {

constexpr float kMapFadeShare = 0.08f;   // of the map's world width

// Sampler and texture, bound when there is one.
void bindMapSampler(KRRhiShaderProgram& program, const char* name, int unit, KRRhiTexture* texture)
{
    if (!texture) return;
    program.setInt(name, unit);
    program.bindTexture(name, texture);
}

} // namespace

KRRhiFixedFunction TerrainRenderer::areaMapState(AreaMapDraw draw)
{
    KRRhiFixedFunction state = KRTerrainChunkDraw::groundState(false);
    state.cull = draw == AreaMapDraw::Objects ? 0 : 1;
    if (draw == AreaMapDraw::Water) {
        state.blend = true;
        state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
        state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    }
    return state;
}

void TerrainRenderer::sendAreaMapExtent(KRRhiShaderProgram& program, const glm::mat4& view, const glm::mat4& projection)
{
    const float tile = m_map->getTileLength();
    const float width = static_cast<float>(m_map->getWidth()) * tile;
    program.setMat4("MVP", projection * view);
    program.setMat4("model", glm::mat4(1.0f));
    program.setFloat("tileWidth", tile);
    program.setFloat("terrainWidth", width);
    program.setFloat("terrainHeight", static_cast<float>(m_map->getHeight()) * tile);
    program.setFloat("fadeDistance", kMapFadeShare * width);
}

void TerrainRenderer::RenderForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3&,
                                   float maxTerrainHeight)
{
    if (!m_programs.terrainMap || !m_map) return;
    KRRhiShaderProgram& program = *m_programs.terrainMap->program;
    sendAreaMapExtent(program, view, projection);
    program.setFloat("maxTerrainHeight", maxTerrainHeight);
    bindMapSampler(program, "uTerrainTextures", 7, terrainTextureArray());
    bindMapSampler(program, "uRotationMap", 1, m_rotationMap.get());
    const bool indexMap = m_chunks->slimGeometry() && m_textureIndexMap;
    program.setInt("uTextureIndexMap", 11);   // kept off unit 0 also when there is none
    if (m_chunks->slimGeometry()) {
        ensureSecondaryTextureIndexMap();
        bindMapSampler(program, "uTextureIndexMap", 11, m_textureIndexMap.get());
        bindMapSampler(program, "uTextureIndexMapB", 15, indexMap ? m_secondaryIndexMap.get() : nullptr);
        if (indexMap) program.setBool("hasSecondaryIndexMap", m_secondaryIndexMap != nullptr);
    }
    program.setBool("useTextureIndexMap", indexMap);
    const KRRhiFixedFunction state = areaMapState(AreaMapDraw::Terrain);
    for (const KRTerrainChunk& chunk : m_chunks->chunks()) {
        KRTerrainChunkDraw::draw(m_device, chunk, program, state);
    }
}

void TerrainRenderer::RenderObjectsForMap(const glm::mat4& view, const glm::mat4& projection,
                                          const glm::vec3& cameraPos, float)
{
    if (!m_rsc) return;
    const glm::mat4 projectionView = projection * view;
    const Frustum frustum = Frustum::fromMatrix(projectionView);
    const KRRhiFixedFunction state = areaMapState(AreaMapDraw::Objects);
    for (int index = 0; index < m_rsc->getWorldModelCount(); ++index) {
        KRWorldModel* model = m_rsc->getWorldModel(index);
        KRGeometry* geometry = model ? model->getGeometry() : nullptr;
        if (!geometry || !geometry->shader) continue;
        // The map's own view picks the instances, none of the main view's distance limits.
        if (model->updateVisibleInstances(frustum, cameraPos, 0.0f) == 0) continue;
        ShaderProgram& program = *geometry->shader;
        if (const std::shared_ptr<KRTexture> texture = geometry->getTexture()) {
            texture->bind(program, "basic_texture", 0);
        }
        KRRhiShaderProgram& native = *program.program;
        native.setMat4("projection_view", projectionView);
        native.setMat4("view", view);
        native.setMat4("projection", projection);
        native.setVec3("cameraPos", cameraPos);
        native.setBool("enableShadows", false);
        native.setBool("enableCreatureShadows", false);
        KRViewDistanceManager::instance().applyMapModeToShader(&native);
        geometry->DrawInstances(&state);
    }
}

void TerrainRenderer::RenderWaterForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3&, float)
{
    if (!m_instancedWater || m_instancedWater->totalInstances() < 1 || !m_programs.waterMap || !m_map) return;
    KRRhiShaderProgram& program = *m_programs.waterMap->program;
    sendAreaMapExtent(program, view, projection);
    program.setFloat("time", static_cast<float>(krClockSeconds()));
    bindMapSampler(program, "basic_texture", 6, terrainTextureArray());
    m_instancedWater->render(program, areaMapState(AreaMapDraw::Water));
}
