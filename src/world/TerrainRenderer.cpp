#include "world/TerrainRenderer.h"

#include "legacy/KRTerrainTextureSet.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/assets/V2Sky.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRInstancedWater.h"
#include "world/KRTerrainTextureUpload.h"
#include "world/core/KRGeometry.h"
#include "world/KRTerrainTexelMaps.h"
#include "world/KRTreeStrikeEffects.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

std::uint64_t TerrainRenderer::s_chunksDrawn = 0;
std::uint64_t TerrainRenderer::s_chunksTotal = 0;

namespace {

glm::vec4 distanceColorOf(const V2MapRscFile* rsc, const glm::vec4& fallback)
{
    if (!rsc) {
        return fallback;
    }
    const glm::vec4 fade = rsc->getFadeColor();
    return {std::min(fade.r / 255.0f, 1.0f), std::min(fade.g / 255.0f, 1.0f), std::min(fade.b / 255.0f, 1.0f), fade.a};
}

void sendMapSize(KRRhiShaderProgram& program, const V2MapFile& map)
{
    program.setFloat("tileWidth", map.getTileLength());
    program.setFloat("terrainWidth", static_cast<float>(map.getWidth()));
    program.setFloat("terrainHeight", static_cast<float>(map.getHeight()));
}

} // namespace

std::string KRTerrainRendererOptions::shaderFolder() const
{
    return (std::filesystem::path(basePath) / "shaders").string();
}

std::string KRTerrainRendererOptions::dataFolder() const
{
    return (std::filesystem::path(basePath) / "game").string();
}

TerrainRenderer::TerrainRenderer(KRRhiDevice& device, std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc,
                                 const KRTerrainRendererOptions& options)
    : m_device(device), m_map(std::move(map)), m_rsc(std::move(rsc)), m_shaderFolder(options.shaderFolder()),
      m_dataFolder(options.dataFolder()), m_edgeBlending(options.edgeBlending),
      m_chunks(std::make_unique<KRTerrainChunks>(device, m_map, KRTerrainChunks::slimGeometryRequested())),
      m_heightmap(device, m_map), m_fog(device, *m_map, m_rsc), m_classic(device), m_objectPlacement(m_map, m_rsc)
{
    m_trunkFlexField.rebindMap(m_map, m_rsc);
    m_objectSurface.setCharField(&m_objectCharField);
    m_objectSurface.setMotionFields(nullptr, &m_trunkFlexField);
    const KRRhiCaps& caps = device.caps();
    m_rays = KRTerrainRaySwitches::from(options.rayTracedShadows, options.rayTracedReflections, caps.rayQueries,
                                        caps.rayQueriesMultisampled, m_chunks->hugeMap());
    if (m_rsc) {
        m_rsc->ensureTextureArrayOnMainThread(device);
    }
    std::cout << "[Terrain] Rendering mode: chunked (frustum culled), chunk size " << m_chunks->chunkSize() << " tiles"
              << std::endl;
    KRGeometry::s_ray_query_shaders = m_rays.rayQueryShadows;
    KRGeometry::s_ray_query_multisampled = caps.rayQueriesMultisampled;
    m_chunks->build();
    buildSurfaceTextures();
    loadShader();
    m_objectPlacement.setRayQueryShadows(m_rays.rayQueryShadows);
    m_objectPlacement.preloadObjectMap();
    loadFogFields();
    if (m_rays.rayQueryShadows || m_rays.rayQueryReflections) {
        buildRayScene();
    }
    m_heightmap.createTexture();
    m_chunks->setGroundMeshesChanged([this] {
        if (m_rayScene) {
            buildRayScene();
        }
    });
}

TerrainRenderer::~TerrainRenderer()
{
    releaseRayScene();
}

KRRhiShaderProgram* TerrainRenderer::terrainProgram() const
{
    return m_programs.terrain ? m_programs.terrain->program.get() : nullptr;
}

KRRhiTexture* TerrainRenderer::terrainTextureArray() const
{
    return m_rsc ? m_rsc->terrainTextures().textureArray() : nullptr;
}

void TerrainRenderer::setFoliagePushField(KRFoliagePushField* field)
{
    m_trunkFlexField.setPushField(field);
    m_objectSurface.setMotionFields(field, &m_trunkFlexField);
}

void TerrainRenderer::setParticleSource(std::function<KRParticleSystem*()> source)
{
    KRTreeStrikeEffects::Dependencies effects;
    effects.particles = std::move(source);
    effects.wetness = [this] { return std::max(m_appearance.puddleFill, m_appearance.rainIntensity); };
    m_treeStrikeEffects = std::make_unique<KRTreeStrikeEffects>(std::move(effects));
    m_trunkFlexField.setStrikeCallback(
        [effects = m_treeStrikeEffects.get()](const KRTrunkFlexField::Strike& strike) { effects->onStrike(strike); });
}

std::function<void(KRRhiShaderProgram&)> TerrainRenderer::casterLean()
{
    return [this](KRRhiShaderProgram& program) { m_trunkFlexField.applyToShader(program); };
}

void TerrainRenderer::buildInstancedWater()
{
    m_instancedWater = std::make_unique<KRInstancedWater>(m_device);
    const std::vector<float> underwater = m_instancedWater->build(*m_map, m_rsc.get());
    if (underwater.empty()) {
        return;
    }
    const int w = m_map->getWidth();
    const int h = m_map->getHeight();
    const KRTerrainTextureSpec spec{"Terrain underwater state", KRRhiFormat::RGB32F, w, h};
    m_underwaterState =
        KRTerrainTextureUpload::create(m_device, spec, underwater.data(), underwater.size() * sizeof(float));
    std::cout << "[TerrainRenderer] Created underwaterStateTexture (" << w << "x" << h << ")" << std::endl;
}

void TerrainRenderer::buildSurfaceTextures()
{
    buildInstancedWater();
    m_fog.createFogMapTexture();
    createRotationMapTexture();
    createTextureIndexMap();
    if (!m_edgeBlending && m_chunks->slimGeometry() && !m_secondaryIndexMap) {
        createSecondaryTextureIndexMap();
    }
    createDetailTexture();
}

void TerrainRenderer::loadShader()
{
    m_programs.build(m_device, m_shaderFolder, m_rays);
    if (m_instancedWater) {
        m_instancedWater->loadFlowMapTexture(
            (std::filesystem::path(m_dataFolder) / "images" / "waterfall_default.png").string());
    }
    sendPerMapUniforms();
}

void TerrainRenderer::loadFogFields()
{
    const std::filesystem::path particles = std::filesystem::path(m_dataFolder) / "images" / "particles";
    const std::filesystem::path noise = particles / "fog_noise.png";
    const std::filesystem::path flow = particles / "fog_flow.png";
    std::error_code error;
    if (std::filesystem::is_regular_file(noise, error) && std::filesystem::is_regular_file(flow, error)) {
        m_fog.loadFogNoiseTextures(noise.string(), flow.string());
    }
}

void TerrainRenderer::sendPerMapUniforms()
{
    const KRViewDistanceManager& viewDistance = KRViewDistanceManager::instance();
    distanceColor = distanceColorOf(m_rsc.get(), distanceColor);
    if (KRRhiShaderProgram* terrain = terrainProgram()) {
        viewDistance.applyToShader(terrain);
        terrain->setVec4("distanceColor", distanceColor);
        terrain->setFloat("terrainWidth", static_cast<float>(m_map->getWidth()));
        terrain->setFloat("terrainHeight", static_cast<float>(m_map->getHeight()));
        terrain->setFloat("tileWidth", m_map->getTileLength());
        terrain->setInt("uTerrainTextures", 7);
        if (KRRhiTexture* array = terrainTextureArray()) {
            terrain->bindTexture("uTerrainTextures", array);
        }
    }
    setWaterMapUniforms(distanceColor);
    if (m_programs.waterSurface) {
        viewDistance.applyToShader(m_programs.waterSurface->program.get());
    }
    for (ShaderProgram* ocean : {m_programs.oceanWater.get(), m_programs.oceanFloor.get()}) {
        if (ocean) {
            sendMapSize(*ocean->program, *m_map);
            ocean->program->setVec4("skyColor", distanceColor);
            viewDistance.applyToShader(ocean->program.get());
        }
    }
}

void TerrainRenderer::updateShaderUniforms()
{
    sendPerMapUniforms();
    std::cout << "[TerrainRenderer] Shader uniforms updated for new map (fog color: " << distanceColor.r << ", "
              << distanceColor.g << ", " << distanceColor.b << ")" << std::endl;
}

void TerrainRenderer::createRotationMapTexture()
{
    std::cout << "=== Creating rotation map texture ===" << std::endl;
    const KRTerrainRotationMap rotation = KRTerrainTexelMaps::rotationMap(*m_map);
    const int w = m_map->getWidth();
    const int h = m_map->getHeight();
    std::cout << "[RotationMap] Map type: " << (w == 512 ? "V1" : "V2") << " (" << w << "x" << h << ")" << std::endl;
    std::cout << "[RotationMap] Rotation distribution:" << std::endl;
    for (int code = 0; code < 8; ++code) {
        const int count = rotation.codeCounts[static_cast<std::size_t>(code)];
        if (count > 0) {
            std::cout << "  Code " << code << " (rot=" << code % 4 << ", rev=" << (code < 4 ? "no" : "yes")
                      << "): " << count << " tiles" << std::endl;
        }
    }
    const KRTerrainTextureSpec spec{"Terrain rotation map", KRRhiFormat::R8, w, h};
    m_rotationMap = KRTerrainTextureUpload::create(m_device, spec, rotation.texels.data(), rotation.texels.size());
    std::cout << "Rotation map texture created: " << w << "x" << h << std::endl;
}

void TerrainRenderer::createSecondaryTextureIndexMap()
{
    const std::vector<std::uint8_t> texels = KRTerrainTexelMaps::secondaryIndexMap(*m_map);
    const int w = m_map->getWidth();
    const int h = m_map->getHeight();
    const KRTerrainTextureSpec spec{"Terrain secondary index map", KRRhiFormat::RG8, w, h};
    m_secondaryIndexMap = KRTerrainTextureUpload::create(m_device, spec, texels.data(), texels.size());
    std::cout << "[Terrain] Created secondary texture index map (" << w << "x" << h
              << ", RG8) for legacy shading on shared-grid geometry" << std::endl;
}

void TerrainRenderer::ensureSecondaryTextureIndexMap()
{
    if (m_chunks->slimGeometry() && !m_secondaryIndexMap) {
        createSecondaryTextureIndexMap();
    }
}

void TerrainRenderer::createDetailTexture()
{
    const std::vector<std::uint8_t> texels = KRTerrainTexelMaps::detailNoise();
    constexpr int side = KRTerrainTexelMaps::detailNoiseSide;
    KRTerrainTextureSpec spec{"Terrain detail noise", KRRhiFormat::R8, side, side};
    spec.fullMipChain = spec.linear = spec.repeat = true;
    m_detailNoise = KRTerrainTextureUpload::create(m_device, spec, texels.data(), texels.size());
    std::cout << "[Terrain] Created detail noise texture (" << side << "x" << side << ")" << std::endl;
}

void TerrainRenderer::bindTerrainSurfaceMaterials(KRRhiShaderProgram* program)
{
    if (!program || !m_rsc) {
        return;
    }
    KRTerrainSurfaceMaterials& materials = m_rsc->terrainTextures().surfaceMaterials();
    KRRhiTexture* surfaceArray = materials.array();
    program->setInt("uSurfaceMaterial", 6);
    if (KRRhiTexture* bound = surfaceArray ? surfaceArray : terrainTextureArray()) {
        program->bindTexture("uSurfaceMaterial", bound);
    }
    program->setBool("hasSurfaceMaterials", surfaceArray != nullptr);
    program->setInt("uDerivedSlotBase", materials.firstDerivedSlot());
    if (surfaceArray) {
        const auto table = KRTerrainTexelMaps::surfaceMaterialSlots(materials.slots());
        program->setUVec4Array("uSurfMatSlots", table.data(), 16);
    }
}

// ---- edge blending ----

void TerrainRenderer::createTextureIndexMap()
{
    const KRTerrainIndexMap indexMap = m_edges.indexMap(*m_map);
    const int w = m_map->getWidth();
    const int h = m_map->getHeight();
    const KRTerrainTextureSpec spec{"Terrain texture index map", KRRhiFormat::RGBA8, w, h};
    m_textureIndexMap = KRTerrainTextureUpload::create(m_device, spec, indexMap.texels.data(), indexMap.texels.size());
    std::cout << "[EdgeBlend] Created texture index map (" << w << "x" << h << "): " << indexMap.creaseEdges
              << " hard edges over " << m_edges.creaseAngle() << " deg, " << indexMap.exemptEdges
              << " from exempt textures" << std::endl;
}

void TerrainRenderer::setSplatRules(float creaseAngle, const KRSplatRules& rules)
{
    if (m_edges.setSplatRules(creaseAngle, rules) && m_textureIndexMap) {
        createTextureIndexMap();
    }
}

void TerrainRenderer::setEdgeBlending(bool on)
{
    m_edgeBlending = on;
    if (on && !m_textureIndexMap) {
        createTextureIndexMap();
    }
    if (!on) {
        ensureSecondaryTextureIndexMap();
    }
}

// ---- classic light map ----

void TerrainRenderer::configureClassicLightmap(bool full, int timeOfDay)
{
    m_classic.configure(m_map.get(), full, timeOfDay, terrainProgram());
}

void TerrainRenderer::uploadClassicLightmap(const std::vector<std::uint8_t>& bytes, int size)
{
    m_classic.upload(bytes, size, terrainProgram());
}

void TerrainRenderer::setClassicLightmapEnabled(bool on)
{
    m_classic.setEnabled(on, terrainProgram());
}

// ---- appearance ----

void TerrainRenderer::setRainIntensity(float intensity)
{
    m_appearance.rainIntensity = intensity;
    if (KRRhiShaderProgram* terrain = terrainProgram()) {
        terrain->setFloat("rainIntensity", intensity);
    }
    if (m_programs.waterSurface) {
        m_programs.waterSurface->program->setFloat("rainIntensity", intensity);
    }
}

void TerrainRenderer::setDistanceColor(const glm::vec3& rgb)
{
    distanceColor = glm::vec4(rgb, 1.0f);
    if (KRRhiShaderProgram* terrain = terrainProgram()) {
        terrain->setVec4("distanceColor", distanceColor);
    }
}

void TerrainRenderer::overrideViewDistance(float distance)
{
    if (KRRhiShaderProgram* terrain = terrainProgram()) {
        terrain->setFloat("view_distance", distance);
    }
}

void TerrainRenderer::bindPuddles()
{
    KRRhiShaderProgram* terrain = terrainProgram();
    if (!terrain) {
        return;
    }
    KRRhiTexture* puddles = m_appearance.puddleBaseTexture;
    terrain->setBool("puddlesEnabled", puddles != nullptr);
    if (puddles) {
        terrain->setFloat("puddleFill", m_appearance.puddleFill);
        terrain->setInt("uPuddleBase", 16);
        terrain->bindTexture("uPuddleBase", puddles);
    } else {
        terrain->setFloat("puddleFill", 0.0f);
    }
}

KRRhiTexture* TerrainRenderer::daySkyTexture() const
{
    const V2Sky* sky = m_rsc ? m_rsc->getDaySky() : nullptr;
    return sky ? sky->image().albedo() : nullptr;
}

void TerrainRenderer::bindTerrainSkyTexture()
{
    KRRhiShaderProgram* terrain = terrainProgram();
    if (!terrain) {
        return;
    }
    terrain->setInt("skyTexture", 0);
    if (KRRhiTexture* sky = daySkyTexture()) {
        terrain->bindTexture("skyTexture", sky);
    }
}

KRRhiTexture* TerrainRenderer::cloudSkyTexture() const
{
    return daySkyTexture();
}

void TerrainRenderer::applyTerrainCloudExposure(KRRhiShaderProgram* program)
{
    const V2Sky* sky = m_rsc ? m_rsc->getDaySky() : nullptr;
    if (!program || !sky) {
        return;
    }
    program->setFloat("terrainCloudExposure", m_appearance.cloudExposureFor(&sky->image()));
}
