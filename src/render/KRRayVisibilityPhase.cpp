#include "render/KRRayVisibilityPhase.h"
#include "render/KRPhaseServices.h"

#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"
#include "render/KRCreatureShadowService.h"
#include "render/KRGpuTimeline.h"
#include "render/KRMapRayScene.h"
#include "render/KRPostProcessing.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRTerrainRayScene.h"
#include "render/core/KRViewerTorch.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRStaticObjectManager.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRShadowManager.h"

#include <exception>
#include <iostream>


namespace {

constexpr const char* kPrepassDefines = "#define RAY_PREPASS 1";
constexpr int kCreatureShadowUnit = 5;
constexpr int kTorchUnit = 6;
constexpr int kTracePuddleBaseUnit = 8;
constexpr int kTraceHeightmapUnit = 9;

} // namespace

KRRayVisibilityPhase::KRRayVisibilityPhase(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

KRRayVisibilityPhase::~KRRayVisibilityPhase() = default;

bool KRRayVisibilityPhase::wanted(const TerrainRenderer* terrain) const
{
    return terrain != nullptr && terrain->rayScene() != nullptr && m_dependencies.device != nullptr &&
           !m_dependencies.device->caps().rayQueriesMultisampled;
}

void KRRayVisibilityPhase::run(const Frame& frame)
{
    TerrainRenderer* terrain = KRResolveService(m_dependencies.terrain);
    KRPostProcessing* post = KRResolveService(m_dependencies.postProcessing);
    if (terrain != nullptr) terrain->terrainRayVisibility = terrain->waterRayVisibility = nullptr;
    KRGeometry::bindRayVisibility(nullptr);
    if (!wanted(terrain) || frame.camera == nullptr || post == nullptr) {
        dropTargets();
        m_traceProgram.reset();
        return;
    }
    const glm::ivec2 size = post->sceneSize();
    const glm::mat4 viewProjection = frame.camera->projection * frame.camera->getViewMatrix();
    KRRhiCommandList& cmd = m_dependencies.device->cmd();
    const KRRhiBoundTarget saved = cmd.boundTarget();
    bool traced = false;
    if (terrain->castsRayShadows() && ensureTargets(size.x, size.y) && ensurePrepassPrograms()) {
        {
            KRProfileScope scope("RayVisibility_Prepass");
            KRGpuTimeline::mark("RayPrepass");
            drawPrepass(*frame.camera, viewProjection);
        }
        KRProfileScope scope("RayVisibility_Trace");
        KRGpuTimeline::mark("RayVisibility");
        traced = trace(*terrain, *frame.camera);
    }
    bool water = false;
    if (terrain->hasWaterRaysProgram()) {
        KRProfileScope scope("RayVisibility_Water");
        KRGpuTimeline::mark("RayWater");
        water = traceWater(*terrain, *frame.camera, frame.waterReflectionDetail, traced);
    }
    cmd.rebindTarget(saved);
    publish(*terrain, *frame.camera, traced, water);
}

bool KRRayVisibilityPhase::ensureTargets(int width, int height)
{
    if (m_prepassTarget && m_visibilityTarget && m_prepassDepth && m_prepassDepth->desc().width == width &&
        m_prepassDepth->desc().height == height) {
        return true;
    }
    dropTargets();
    KRRhiDevice& device = *m_dependencies.device;
    const auto make = [&](KRRhiFormat format, int usage, const char* label) {
        KRRhiTextureDesc desc;
        desc.format = format;
        desc.width = width;
        desc.height = height;
        desc.usage = KRRhiUsageSampled | usage;
        desc.sampler.minFilter = 0;
        desc.sampler.magFilter = 0;
        return device.createTexture(desc, label);
    };
    m_prepassDepth = make(KRRhiFormat::Depth32F, KRRhiUsageDepth, "Ray prepass depth");
    m_prepassPosition = make(KRRhiFormat::RGBA32F, KRRhiUsageColor, "Ray prepass position");
    m_prepassNormal = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, "Ray prepass normal");
    m_visibility = make(KRRhiFormat::RG16F, KRRhiUsageColor, "Ray visibility");
    m_lampsA = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, "Ray visibility lamps A");
    m_lampsB = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, "Ray visibility lamps B");
    m_reflection = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, "Ray visibility reflection");
    if (m_prepassDepth && m_prepassPosition && m_prepassNormal && m_visibility && m_lampsA && m_lampsB && m_reflection) {
        KRRhiRenderTargetDesc prepass;
        prepass.color[0].texture = m_prepassPosition.get();
        prepass.color[1].texture = m_prepassNormal.get();
        prepass.colorCount = 2;
        prepass.depth.texture = m_prepassDepth.get();
        m_prepassTarget = device.createRenderTarget(prepass, "Ray prepass");
        KRRhiRenderTargetDesc visibility;
        visibility.color[0].texture = m_visibility.get();
        visibility.color[1].texture = m_lampsA.get();
        visibility.color[2].texture = m_lampsB.get();
        visibility.color[3].texture = m_reflection.get();
        visibility.colorCount = 4;
        m_visibilityTarget = device.createRenderTarget(visibility, "Ray visibility");
    }
    if (!m_prepassTarget || !m_visibilityTarget) {
        dropTargets();
        return false;
    }
    std::cout << "[RayVisibility] " << width << "x" << height << std::endl;
    return true;
}

void KRRayVisibilityPhase::dropTargets()
{
    m_prepassTarget.reset();
    m_visibilityTarget.reset();
    for (auto* texture : {&m_prepassDepth, &m_prepassPosition, &m_prepassNormal, &m_visibility, &m_lampsA, &m_lampsB,
                          &m_reflection}) {
        texture->reset();
    }
    m_water.reset();
}

bool KRRayVisibilityPhase::ensurePrepassPrograms()
{
    if (m_terrainPrepass && m_objectPrepass && m_propPrepass && m_creaturePrepass) return true;
    KRRhiDevice& device = *m_dependencies.device;
    const std::string& folder = m_dependencies.shaderDirectory;
    const auto build = [&](const char* vertex, const char* fragment) {
        return std::make_unique<ShaderProgram>(device, folder + "/" + vertex, folder + "/" + fragment, "", kPrepassDefines);
    };
    try {
        m_terrainPrepass = build("terrain_shadow_depth.vs", "terrain_shadow_depth.fs");
        m_objectPrepass = build("shadow_depth_instanced.vs", "shadow_depth.fs");
        m_propPrepass = build("shadow_depth.vs", "shadow_depth.fs");
        m_creaturePrepass = build("shadow_depth_animated.vs", "shadow_depth.fs");
    } catch (const std::exception& error) {
        std::cout << "[RayVisibility] no prepass program (" << error.what() << "); the receivers take the shadow maps"
                  << std::endl;
        for (auto* program : {&m_terrainPrepass, &m_objectPrepass, &m_propPrepass, &m_creaturePrepass}) program->reset();
        return false;
    }
    return true;
}

void KRRayVisibilityPhase::drawPrepass(const Camera& camera, const glm::mat4& viewProjection)
{
    KRRhiPassDesc pass;
    pass.target = m_prepassTarget.get();
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 0.0f};
    pass.color[1].load = KRRhiLoadClear;
    pass.color[1].clear = {0.0f, 1.0f, 0.0f, 0.0f};
    pass.depth.load = KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = "Ray prepass";
    KRRhiCommandList& cmd = m_dependencies.device->cmd();
    cmd.beginPass(pass);
    for (ShaderProgram* program : {m_terrainPrepass.get(), m_objectPrepass.get(), m_propPrepass.get(), m_creaturePrepass.get()}) {
        program->program->setVec3("rayPrepassOrigin", camera.position);
    }
    if (m_dependencies.terrainDepth) {
        KRProfileScope scope("RayPrepass_Terrain");
        m_dependencies.terrainDepth(*m_terrainPrepass, viewProjection);
    }
    if (m_dependencies.objectDepth) {
        KRProfileScope scope("RayPrepass_Objects");
        m_dependencies.objectDepth(*m_objectPrepass, viewProjection);
    }
    if (KRStaticObjectManager* props = KRResolveService(m_dependencies.staticObjects)) {
        KRProfileScope scope("RayPrepass_Props");
        props->renderToDepth(m_propPrepass.get(), viewProjection, KRShadowManager::casterState());
    }
    if (m_dependencies.creatureDepth) {
        KRProfileScope scope("RayPrepass_Creatures");
        m_dependencies.creatureDepth(*m_creaturePrepass, viewProjection);
    }
    cmd.endPass();
}

bool KRRayVisibilityPhase::trace(TerrainRenderer& terrain, const Camera& camera)
{
    KRTerrainRayScene* scene = terrain.shadowRayScene();
    if (scene == nullptr || scene->accelerationStructure() == nullptr) return false;
    if (!m_traceProgram || m_boundGeneration != scene->generation) {
        const std::string& folder = m_dependencies.shaderDirectory;
        try {
            m_traceProgram = std::make_unique<ShaderProgram>(*m_dependencies.device, folder + "/postprocess.vs",
                                                             folder + "/ray_visibility.fs", "", "#define USE_RAY_QUERY 1");
        } catch (const std::exception& error) {
            std::cout << "[RayVisibility] no program (" << error.what() << "); the ground traces for itself" << std::endl;
            m_traceProgram.reset();
            return false;
        }
        scene->bindTo(*m_traceProgram->program);
        m_boundGeneration = scene->generation;
    }
    KRRhiPassDesc pass;
    pass.target = m_visibilityTarget.get();
    for (int i = 0; i < 4; ++i) pass.color[static_cast<std::size_t>(i)].load = KRRhiLoadClear;
    pass.color[1].clear = pass.color[2].clear = {1.0f, 1.0f, 1.0f, 1.0f};
    pass.color[3].clear = {0.0f, 0.0f, 0.0f, -1.0f};
    pass.label = "Ray visibility";
    KRRhiDevice& device = *m_dependencies.device;
    device.cmd().beginPass(pass);
    KRRhiShaderProgram& program = *m_traceProgram->program;
    program.bindTexture("prepassPosition", m_prepassPosition.get());
    program.bindTexture("prepassNormal", m_prepassNormal.get());
    program.setVec3("rayLightDirection", terrain.rayLightDirection);
    program.setBool("raySoftShadows", KRMapRayScene::softShadows());
    if (KRCreatureShadowService* creatureShadows = KRResolveService(m_dependencies.creatureShadows)) {
        creatureShadows->bindToShader(m_traceProgram.get(), kCreatureShadowUnit);
    }
    KRViewerTorch::apply(program, kTorchUnit);
    program.setBool("lightGridOn", false);
    KRDynamicLights::writeSelection(program);
    program.setVec3("cameraPos", camera.position);
    bindPuddles(terrain, program);
    KRRhiPipelineDesc pipeline;
    pipeline.program = &program;
    pipeline.layout = device.fullscreenQuad().layout;
    KRRhiFixedFunction state;
    state.depth = {false, false, KRRhiCompare::Less};
    state.cull = 0;
    pipeline.fixedFunction = state;
    device.cmd().setPipeline(device.pipeline(pipeline));
    device.cmd().setVertexBuffer(0, *device.fullscreenQuad().buffer);
    device.cmd().draw(device.fullscreenQuad().vertexCount, 1, 0);
    device.cmd().endPass();
    return true;
}

// The pools the trace mirrors where the terrain traces reflections and it rains into pools.
void KRRayVisibilityPhase::bindPuddles(TerrainRenderer& terrain, KRRhiShaderProgram& program)
{
    const KRTerrainAppearance& look = terrain.appearance();
    const KRTerrainHeightmap& heightmap = terrain.heightmap();
    if (!terrain.bindRayReflectionInputs(program) || look.puddleBaseTexture == nullptr || look.puddleFill <= 0.0f ||
        heightmap.texture() == nullptr) {
        program.setInt("puddleRays", 0);
        return;
    }
    const int width = heightmap.getMapWidth();
    program.setInt("puddleRays", width > 0 ? 1 : 0);
    if (width <= 0) return;
    program.setInt("uPuddleBase", kTracePuddleBaseUnit);
    program.bindTexture("uPuddleBase", look.puddleBaseTexture);
    program.setInt("heightmapTexture", kTraceHeightmapUnit);
    program.bindTexture("heightmapTexture", heightmap.texture());
    program.setVec2("mapSize", glm::vec2(static_cast<float>(width), static_cast<float>(heightmap.getMapHeight())));
    program.setFloat("tileWidth", heightmap.getMapTileLength());
    program.setFloat("puddleFill", look.puddleFill);
    program.setFloat("rainIntensity", look.rainIntensity);
    program.setFloat("time", static_cast<float>(krClockSeconds()));
}

int KRRayVisibilityPhase::reflectionStride(int detail)
{
    return detail == WaterDetailHigh ? 1 : detail == WaterDetailMedium ? 2 : 4;
}

bool KRRayVisibilityPhase::traceWater(TerrainRenderer& terrain, const Camera& camera, int detail, bool shared)
{
    KRRhiDevice& device = *m_dependencies.device;
    const glm::ivec2 size = KRResolveService(m_dependencies.postProcessing)->sceneSize();
    if (!m_water.ensure(device, size.x, size.y, "Water rays", shared ? m_prepassDepth.get() : nullptr)) return false;
    KRRhiPassDesc pass;
    pass.target = m_water.target.get();
    for (int i = 0; i < 4; ++i) pass.color[static_cast<std::size_t>(i)].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, -3.0f};
    pass.color[2].clear = pass.color[3].clear = {1.0f, 1.0f, 1.0f, 1.0f};
    pass.depth.load = shared ? KRRhiLoadKeep : KRRhiLoadClear;
    pass.depth.clearDepth = 1.0f;
    pass.label = "Water rays";
    device.cmd().beginPass(pass);
    const int stride = reflectionStride(detail);
    terrain.RenderWaterRays(camera, stride);
    device.cmd().endPass();
    m_waterVisibility.reflectionStride = stride;
    return true;
}

bool KRRayVisibilityPhase::WaterTargets::ensure(KRRhiDevice& device, int width, int height, const std::string& name,
                                                KRRhiTexture* shared)
{
    const bool sameDepth = shared != nullptr ? depth == shared : depth != nullptr && depth == ownDepth.get();
    if (target && depth != nullptr && depth->desc().width == width && depth->desc().height == height && sameDepth) {
        return true;
    }
    reset();
    const auto make = [&](KRRhiFormat format, int usage, const std::string& label) {
        KRRhiTextureDesc desc;
        desc.format = format;
        desc.width = width;
        desc.height = height;
        desc.usage = KRRhiUsageSampled | usage;
        desc.sampler.minFilter = 0;
        desc.sampler.magFilter = 0;
        return device.createTexture(desc, (name + label).c_str());
    };
    if (shared == nullptr) ownDepth = make(KRRhiFormat::Depth32F, KRRhiUsageDepth, " depth");
    depth = shared != nullptr ? shared : ownDepth.get();
    reflection = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, " reflection");
    lampsA = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, " lamps A");
    lampsB = make(KRRhiFormat::RGBA16F, KRRhiUsageColor, " lamps B");
    visibility = make(KRRhiFormat::RG16F, KRRhiUsageColor, " visibility");
    if (depth && reflection && lampsA && lampsB && visibility) {
        KRRhiRenderTargetDesc desc;
        desc.color[0].texture = reflection.get();
        desc.color[1].texture = visibility.get();
        desc.color[2].texture = lampsA.get();
        desc.color[3].texture = lampsB.get();
        desc.colorCount = 4;
        desc.depth.texture = depth;
        target = device.createRenderTarget(desc, name.c_str());
    }
    if (!target) {
        reset();
        return false;
    }
    return true;
}

void KRRayVisibilityPhase::WaterTargets::reset()
{
    target.reset();
    for (auto* texture : {&reflection, &visibility, &lampsA, &lampsB, &ownDepth}) texture->reset();
    depth = nullptr;
}

void KRRayVisibilityPhase::publish(TerrainRenderer& terrain, const Camera& camera, bool traced, bool water)
{
    if (water) {
        m_waterVisibility.visibility = m_water.visibility.get();
        m_waterVisibility.lampsA = m_water.lampsA.get();
        m_waterVisibility.lampsB = m_water.lampsB.get();
        m_waterVisibility.prepassDepth = m_water.depth;
        m_waterVisibility.prepassPosition = m_waterVisibility.prepassNormal = nullptr;
        m_waterVisibility.reflection = m_water.reflection.get();
        m_waterVisibility.view = camera.getViewMatrix();
        m_waterVisibility.projection = camera.projection;
        terrain.waterRayVisibility = &m_waterVisibility;
    }
    if (!traced) return;
    m_sceneVisibility.visibility = m_visibility.get();
    m_sceneVisibility.lampsA = m_lampsA.get();
    m_sceneVisibility.lampsB = m_lampsB.get();
    m_sceneVisibility.prepassDepth = m_prepassDepth.get();
    m_sceneVisibility.prepassPosition = m_prepassPosition.get();
    m_sceneVisibility.prepassNormal = m_prepassNormal.get();
    m_sceneVisibility.reflection = m_reflection.get();
    m_sceneVisibility.reflectionStride = 1;
    m_sceneVisibility.view = camera.getViewMatrix();
    m_sceneVisibility.projection = camera.projection;
    terrain.terrainRayVisibility = &m_sceneVisibility;
    KRGeometry::bindRayVisibility(&m_sceneVisibility);
}
