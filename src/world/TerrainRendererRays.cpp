// The terrain's ray scene: built from the chunk and ground meshes, bound to the programs that
// trace against it, and the questions the lighting and water passes ask before they choose
// between ray queries and shadow maps.
#include "world/TerrainRenderer.h"

#include "legacy/KRTerrainTextureSet.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRGeometry.h"

#include <exception>
#include <iostream>

namespace {

KRTerrainRayScene::Chunk rayChunkOf(const KRTerrainChunk& chunk)
{
    KRTerrainRayScene::Chunk record;
    record.vertexBuffer = chunk.vertexBuffer.get();
    record.vertexStride = chunk.slim ? 24u : 40u;
    record.vertexCount = chunk.vertexCount;
    record.indexBuffer = chunk.indexBuffer.get();
    record.indexFormat = static_cast<std::uint32_t>(chunk.indexFormat);
    record.indexCount = chunk.indexCount;
    return record;
}

} // namespace

std::vector<KRTerrainRayScene::Chunk> TerrainRenderer::rayChunks() const
{
    std::vector<KRTerrainRayScene::Chunk> records;
    for (const KRTerrainChunk& chunk : m_chunks->chunks()) {
        records.push_back(rayChunkOf(chunk));
    }
    for (const auto& [id, mesh] : m_chunks->groundMeshes()) {
        records.push_back(rayChunkOf(mesh));
    }
    return records;
}

// Binds the scene to the water programs and, for ray shadows, to the terrain and every model
// program; true when the terrain traces its shadows.
bool TerrainRenderer::bindRaySceneToPrograms()
{
    KRRhiTopLevelAS* structure = m_rayScene->accelerationStructure();
    for (ShaderProgram* water : {m_programs.waterSurface.get(), m_programs.waterRays.get()}) {
        if (water) {
            m_rayScene->bindTo(*water->program);
            water->program->setBool("rayTracedShadows", m_rays.rayQueryShadows);
        }
    }
    KRRhiShaderProgram* terrain = terrainProgram();
    if (!m_rays.rayQueryShadows || !terrain) {
        return false;
    }
    terrain->bindAccelerationStructure("uScene", structure);
    terrain->bindStorageBuffer("RayCutouts", m_rayScene->cutoutBuffer());
    terrain->bindTexture("uRayAlphaMasks", m_rayScene->alphaMasks());
    KRRhiTopLevelAS* creatures = m_rayScene->creatureStructure();
    if (creatures) {
        terrain->bindAccelerationStructure("uCreatures", creatures);
        terrain->setBool("rayCreatures", true);
    }
    KRGeometry::bindRayScene(structure, m_rayScene->cutoutBuffer(), m_rayScene->alphaMasks(), creatures);
    return true;
}

void TerrainRenderer::releaseRayScene()
{
    if (m_rayScene && m_rayScene->accelerationStructure() == KRGeometry::s_rayScene) {
        KRGeometry::bindRayScene(nullptr, nullptr, nullptr, nullptr);
    }
    m_rayScene.reset();
}

void TerrainRenderer::buildRayScene()
{
    releaseRayScene();
    try {
        m_rayScene = KRTerrainRayScene::create(m_device, rayChunks(), m_rsc.get());
    } catch (const std::exception& failure) {
        std::cout << "[RayScene] could not be built (" << failure.what() << "); the ground keeps the shadow maps"
                  << std::endl;
    }
    const bool traced = m_rayScene && m_rayScene->accelerationStructure() && bindRaySceneToPrograms();
    if (KRRhiShaderProgram* terrain = terrainProgram()) {
        terrain->setBool("rayTracedShadows", traced);
    }
}

bool TerrainRenderer::castsRayShadows() const
{
    return m_rays.rayQueryShadows && m_rayScene && m_rayScene->accelerationStructure() && !m_rays.hugeMap;
}

KRTerrainRayScene* TerrainRenderer::shadowRayScene() const
{
    return m_rays.rayQueryShadows ? m_rayScene.get() : nullptr;
}

bool TerrainRenderer::tracesReflections() const
{
    return m_rays.rayQueryReflections && m_rayScene && m_rayScene->accelerationStructure() &&
           m_rayScene->colourTexture();
}

bool TerrainRenderer::waterReadsSceneSnapshot() const
{
    const KRRhiShaderProgram* water = m_programs.waterSurface ? m_programs.waterSurface->program.get() : nullptr;
    return water && (water->hasUniform("sceneDepthTex") || water->hasUniform("sceneColorTex"));
}

bool TerrainRenderer::bindRayReflectionInputs(KRRhiShaderProgram& program)
{
    KRRhiTexture* terrainTextures = terrainTextureArray();
    const bool on = tracesReflections() && m_textureIndexMap && terrainTextures;
    program.setBool("rayReflections", on);
    if (!on) {
        return false;
    }
    program.setInt("rayTerrainIndexMap", 16);
    program.bindTexture("rayTerrainIndexMap", m_textureIndexMap.get());
    program.setInt("rayTerrainTextures", 17);
    program.bindTexture("rayTerrainTextures", terrainTextures);
    program.setFloat("rayTileWidth", m_map->getTileLength());
    program.setVec2("rayMapTiles", glm::vec2(static_cast<float>(m_map->getWidth()), static_cast<float>(m_map->getHeight())));
    program.setVec3("rayLightDirection", rayLightDirection);
    program.setVec3("raySunLight", terrainSunColor * sunStrength * 0.75f);
    program.setVec3("raySkyLight", glm::vec3(ambientScale * 0.45f));
    return true;
}
