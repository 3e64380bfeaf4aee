#include "support/MilestoneFrame.h"

#include "ai/KRClassicAIController.h"
#include "config/KRGameConfiguration.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/assets/V2Sky.h"
#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "platform/window/KRScreenshot.h"
#include "player/core/Transform.h"
#include "render/KRCharacterRenderPass.h"
#include "render/KRCreatureShadowService.h"
#include "render/KREnvironmentProbe.h"
#include "render/KREnvironmentProbePhase.h"
#include "render/KRGpuTimeline.h"
#include "render/KRIBLProcessor.h"
#include "render/KRImpostorBaker.h"
#include "render/KRPostProcessPhase.h"
#include "render/KRPostProcessing.h"
#include "render/KRSkyRenderPass.h"
#include "render/KRTerrainRenderPass.h"
#include "render/core/KRGeneratedClouds.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRTerrainFog.h"
#include "world/KRWorldObjectsRenderPass.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace krtest {

// Named rather than anonymous: the world record below holds these types.
namespace milestone {

constexpr float kFieldOfView = 1.1f;   // radians, vertical
constexpr float kNearPlane = 0.5f;
constexpr float kFarPlane = 6000.0f;
constexpr float kEyeHeight = 30.0f;
constexpr float kPitch = -0.38f;   // radians: the slope below and the sky above the horizon both show
constexpr int kProbeFaceSize = 128;
constexpr int kImpostorSize = 256;
constexpr int kCreatureShadowMapSize = 2048;
constexpr float kShadowRadius = 384.0f;
constexpr const char* kCreatureModel = "models/CREATURE.CAR";   // in the world's folder
constexpr float kCreatureScale = 24.0f;   // the sample beast is 24 model units long: 36 world units

// Where the camera stands (the island's summit) and looks (towards the lake), in tiles, and where
// the creatures stand on the slope below, in tiles ahead of it along its view and to its right.
constexpr glm::vec2 kCameraTile{128.0f, 136.0f};
constexpr glm::vec2 kLookTile{166.0f, 102.0f};
constexpr glm::vec2 kCreatureSpots[MilestoneFrame::kMaxCreatures] = {{30.0f, -7.0f}, {26.0f, 0.5f}, {32.0f, 7.0f}};
constexpr float kCreatureFacings[MilestoneFrame::kMaxCreatures] = {30.0f, 160.0f, 275.0f};

// The character pass's view of the terrain renderer.
class CharacterTerrain final : public KRCharacterRenderPass::Terrain {
public:
    explicit CharacterTerrain(TerrainRenderer& terrain) : m_terrain(terrain) {}
    void setupFogUniforms(ShaderProgram& program, int fogUnit, int fogUnit2, int thirdUnit) override
    {
        m_terrain.fog().setupFogUniforms(program.program.get(), true, fogUnit, fogUnit2, thirdUnit);
    }
    float cloudShadowStrength() const override { return m_terrain.appearance().cloudShadowStrength; }
    void applyCloudExposure(ShaderProgram& program) override
    {
        program.program->setFloat("cloudExposure", m_terrain.appearance().cloudExposure);
    }
    float waterWaveAmpScaleAt(float x, float z) const override { return m_terrain.waterWaveAmpScaleAt(x, z); }
    float waterSwellScaleAt(float x, float z) const override { return m_terrain.waterSwellScaleAt(x, z); }
    float visibilityMultiplier() const override { return m_terrain.appearance().visibilityMultiplier; }
    float windInfluence() const override { return 0.0f; }
    int timeOfDay() const override { return m_terrain.appearance().timeOfDay; }
    bool raySoftShadows() const override { return false; }

private:
    TerrainRenderer& m_terrain;
};

// The post-process phase's view of the terrain renderer: no area fog zones, the map's size.
class PostTerrain final : public KRPostProcessPhase::Terrain {
public:
    PostTerrain(TerrainRenderer& terrain, const V2MapFile& map) : m_terrain(terrain), m_map(map) {}
    bool areaFogLocked() const override { return true; }
    bool areaFog() const override { return false; }
    void setAreaFog(bool) override {}
    void setMist(bool) override {}
    std::vector<KRPostProcessPhase::FogZone> fogZones() const override { return {}; }
    bool cameraInDenseFogZone() const override { return false; }
    int timeOfDay() const override { return m_terrain.appearance().timeOfDay; }
    KRTerrainRayScene* shadowRayScene() const override { return nullptr; }
    glm::vec4 size() const override
    {
        return {static_cast<float>(m_map.getWidth()), static_cast<float>(m_map.getHeight()), m_map.getTileLength(),
                m_map.getHeightmapScale()};
    }
    float underwaterFog() const override { return 1.0f; }
    void applyLighting(bool hdr, float cloudShadowStrength, float, bool) override
    {
        m_terrain.appearance().hdrEnabled = hdr;
        m_terrain.appearance().cloudShadowStrength = cloudShadowStrength;
    }

private:
    TerrainRenderer& m_terrain;
    const V2MapFile& m_map;
};

// A creature of the classic AI drawn through its own geometry, placed for the frame's camera as the
// creature's own frame step places it.
class CreatureBody final : public KRCharacterRenderPass::Creature {
public:
    CreatureBody(KRClassicAIController& creature, std::uint64_t id, const Camera& camera)
        : m_creature(creature), m_id(id), m_camera(camera)
    {
        m_low = glm::vec3(std::numeric_limits<float>::max());
        m_high = glm::vec3(std::numeric_limits<float>::lowest());
        for (const Vertex& vertex : geometry()->getVertices()) {
            m_low = glm::min(m_low, vertex.position);
            m_high = glm::max(m_high, vertex.position);
        }
    }
    KRGeometry* geometry() const override { return m_creature.getGeometry().get(); }
    glm::vec3 position() const override { return m_creature.position; }
    void worldBox(glm::vec3& minimum, glm::vec3& maximum) const override
    {
        const float reach = kCreatureScale * 2.0f;
        minimum = m_creature.position - glm::vec3(reach, 0.0f, reach);
        maximum = m_creature.position + glm::vec3(reach, reach, reach);
    }
    void prepareForRender(Transform& transform, const Camera& camera, double time) override
    {
        transform = m_creature.getTransform();
        geometry()->Update(transform, camera, time, -1.0);
    }
    void render(const KRRhiFixedFunction* state) override
    {
        geometry()->UpdateInstances({placement()});
        geometry()->Update(m_creature.getTransform(), m_camera, 0.0, -1.0);
        geometry()->DrawInstances(state);
    }
    // The middle of the model where the creature stands.
    glm::vec3 centre() const { return glm::vec3(placement() * glm::vec4((m_low + m_high) * 0.5f, 1.0f)); }
    void renderFur(const KRRhiFixedFunction*, float, bool) override {}
    void setRainIntensity(float) override {}
    void setUnderwaterState(float, const glm::vec3&, float, float) override {}
    bool isDead() const override { return false; }
    std::uint64_t id() const override { return m_id; }
    std::optional<KRCharacterRenderPass::Glow> glow() const override { return std::nullopt; }
    glm::vec3 glowWorldPosition() const override { return m_creature.position; }
    float configuredScale() const override { return kCreatureScale; }

private:
    // The body's instance: the model (in its resting pose) standing on the creature's feet, turned its
    // way, at its size.
    glm::mat4 placement() const
    {
        const Transform placed = m_creature.getTransform();
        const float size = kCreatureScale / 16.0f;
        const glm::vec3 feet = placed.position - glm::vec3(0.0f, m_low.y * size, 0.0f);
        return Transform::BuildModelMatrixYXZ(feet, placed.rotation, glm::vec3(size));
    }

    KRClassicAIController& m_creature;
    std::uint64_t m_id;
    const Camera& m_camera;
    glm::vec3 m_low{0.0f};    // the resting pose's bounds, model units
    glm::vec3 m_high{0.0f};
};

// What a probe face shows: the terrain, its objects and the sky.
class ProbeScene final : public KREnvironmentProbePhase::Scene {
public:
    ProbeScene(TerrainRenderer& terrain, KRSkyRenderPass& sky) : m_terrain(terrain), m_sky(sky) {}
    void drawFace(const Camera& faceCamera, float) override
    {
        const KRRhiFixedFunction ground = TerrainRenderer::objectState(false, false);
        m_terrain.RenderChunked(faceCamera, &ground);
        const KRRhiFixedFunction objects = TerrainRenderer::objectState(true, false);
        m_terrain.RenderObjects(faceCamera, &objects);
        m_sky.run({&faceCamera});
    }
    void restoreView(const Camera&) override {}

private:
    TerrainRenderer& m_terrain;
    KRSkyRenderPass& m_sky;
};

glm::vec3 tileCentre(const V2MapFile& map, glm::vec2 tile)
{
    const float length = map.getTileLength();
    const glm::vec2 at = (tile + 0.5f) * length;
    return {at.x, map.getInterpolatedGroundHeight(at.x, at.y), at.y};
}

nlohmann::json creatureRecord(float facing)
{
    return {{"name", "SampleBeast"},       {"behaviorType", "PURE_HERBIVORE"}, {"scale", kCreatureScale},
            {"facing", facing},            {"idleAnims", {"IDLE"}},
            {"animations", {{"WALK", "WALK"}, {"RUN", "RUN"}, {"DIE", "DIE"}}}};
}

// The device the models, textures and simple shapes upload to while the world lives; their
// class-wide caches are emptied before it goes (also when the world's set-up throws).
class DeviceBindings {
public:
    explicit DeviceBindings(KRRhiDevice& device)
    {
        KRTexture::setDevice(&device);
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
    }
    ~DeviceBindings()
    {
        KRClassicAIController::s_geoTemplateCache.clear();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
        KRTexture::setDevice(nullptr);
    }
    DeviceBindings(const DeviceBindings&) = delete;
    DeviceBindings& operator=(const DeviceBindings&) = delete;
};

} // namespace milestone

using namespace milestone;

struct MilestoneFrame::World {
    KRRhiDevice& device;
    DeviceBindings bindings{device};
    Options options;
    KRGameConfiguration config;
    std::shared_ptr<V2MapRscFile> rsc;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<KREnvironmentProbe> probe;
    std::unique_ptr<KRIBLProcessor> ibl;
    std::unique_ptr<KRRhiTexture> dummyCubemap;
    std::unique_ptr<KRPostProcessing> post;
    KRCreatureShadowService creatureShadows;
    std::unique_ptr<ShaderProgram> casterProgram;
    std::shared_ptr<V2CarFile> creatureModel;
    std::vector<std::unique_ptr<KRClassicAIController>> creatures;
    std::vector<std::unique_ptr<CreatureBody>> bodies;
    std::unique_ptr<CharacterTerrain> characterTerrain;
    std::unique_ptr<PostTerrain> postTerrain;
    std::unique_ptr<KRTerrainRenderPass> terrainPass;
    std::unique_ptr<KRSkyRenderPass> skyPass;
    std::unique_ptr<KRWorldObjectsRenderPass> objectsPass;
    std::unique_ptr<KRCharacterRenderPass> characterPass;
    std::unique_ptr<KRPostProcessPhase> postPhase;
    std::unique_ptr<ProbeScene> probeScene;
    std::unique_ptr<KREnvironmentProbePhase> probePhase;
    Transform terrainTransform;
    Transform characterTransform;
    Camera camera{glm::vec3(0.0f), kFieldOfView, static_cast<float>(kWidth) / kHeight, kNearPlane, kFarPlane};
    int renderWidth = kWidth;
    int renderHeight = kHeight;
    float nearPlane = kNearPlane;
    float farPlane = kFarPlane;
    float fieldOfView = 63.0f;
    float noDayCycle = 0.0f;

    World(KRRhiDevice& device, const std::filesystem::path& configPath, Options options)
        : device(device), options(options)
    {
        if (!config.load(configPath.string())) throw std::runtime_error("cannot load " + configPath.string());
        KRGeometry::configure(config.modelWind);
        loadMap();
        buildRenderers();
        placeCamera();
        placeCreatures();
        buildPasses();
    }

    ~World() { creatureShadows.shutdown(); }

    // The resource file with its clouds and the map, as a session loads them.
    void loadMap()
    {
        const auto type = static_cast<KRMapType>(config.map.type);
        V2Sky::setSkyType(config.map.sky);
        rsc = std::make_shared<V2MapRscFile>(device, type, config.map.rscPath, config.basePath, std::string(),
                                             config.video.terrainRelief, config.video.terrainSeamBorders);
        rsc->setCloudMode(config.map.clouds, config.map.cloudLayers, config.video.cloudRenderScale,
                          config.map.cloudSeed, config.video.cloudTemporalBlend);
        map = std::make_shared<V2MapFile>(type, config.map.mapPath, rsc, false);
        if (!options.mapObjects) {
            for (int y = 0; y < map->getHeight(); ++y)
                for (int x = 0; x < map->getWidth(); ++x) map->clearObjectAt(x, y);
        }
    }

    // The terrain and the render services that do not depend on a player.
    void buildRenderers()
    {
        KRTerrainRendererOptions terrainOptions;
        terrainOptions.basePath = config.basePath;
        terrain = std::make_unique<TerrainRenderer>(device, map, rsc, terrainOptions);
        terrain->setDistanceColor(glm::min(glm::vec3(rsc->getFadeColor()) / 255.0f, glm::vec3(1.0f)));
        terrain->appearance().setTimeOfDay(0);
        KRImpostorBaker::bakeAll(device, rsc.get(), kImpostorSize, config.modelWind.shaderFolder());
        probe = std::make_unique<KREnvironmentProbe>(device);
        probe->initialize(kProbeFaceSize);
        ibl = std::make_unique<KRIBLProcessor>(device, config.basePath);
        ibl->generateBRDFLUT();
        dummyCubemap = makeDummyCubemap();
        post = std::make_unique<KRPostProcessing>(device, kWidth, kHeight, config.basePath);
        creatureShadows.initialize(device, kCreatureShadowMapSize);
        const std::filesystem::path shaders = config.modelWind.shaderFolder();
        casterProgram = std::make_unique<ShaderProgram>(device, (shaders / "model_depth.vs").string(),
                                                        (shaders / "model_depth.fs").string(), "", "");
        creatureShadows.casterProgram = casterProgram.get();
        if (KRGeneratedClouds* clouds = rsc->getGeneratedClouds()) clouds->prepare(kWidth, kHeight);
    }

    std::unique_ptr<KRRhiTexture> makeDummyCubemap()
    {
        KRRhiTextureDesc desc;
        desc.kind = KRRhiTextureCube;
        desc.format = KRRhiFormat::RGB8;
        auto cube = device.createTexture(desc, "Dummy cubemap");
        const std::uint8_t black[3] = {0, 0, 0};
        for (int face = 0; face < 6; ++face) cube->upload(0, face, black, sizeof black);
        return cube;
    }

    void placeCamera()
    {
        const glm::vec3 eye = tileCentre(*map, kCameraTile) + glm::vec3(0.0f, kEyeHeight, 0.0f);
        const glm::vec3 target = tileCentre(*map, kLookTile);
        const glm::vec3 level = glm::normalize(glm::vec3(target.x - eye.x, 0.0f, target.z - eye.z));
        const glm::vec3 forward = level * std::cos(kPitch) + glm::vec3(0.0f, std::sin(kPitch), 0.0f);
        camera.SetPos(eye);
        camera.setOrientation(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    }

    void placeCreatures()
    {
        if (options.creatures <= 0) return;
        const std::filesystem::path modelPath = std::filesystem::path(config.basePath) / kCreatureModel;
        creatureModel = std::make_shared<V2CarFile>(modelPath.string());
        // A creature's id seeds its random stream (its clips' phases): every world numbers its
        // creatures from 1, so a frame is the same whatever worlds this process built before.
        KRClassicAIController::s_nextUniqueID = 1;
        const glm::vec2 ahead = glm::normalize(glm::vec2(camera.forward.x, camera.forward.z));
        const glm::vec2 right(-ahead.y, ahead.x);
        const glm::vec2 cameraTile = kCameraTile + 0.5f;
        for (int i = 0; i < std::min(options.creatures, kMaxCreatures); ++i) {
            auto creature = std::make_unique<KRClassicAIController>(creatureRecord(kCreatureFacings[i]), nullptr,
                                                                    creatureModel, map, rsc);
            const glm::vec2 tile = cameraTile + ahead * kCreatureSpots[i].x + right * kCreatureSpots[i].y;
            creature->setPosition(tileCentre(*map, tile - 0.5f));
            bodies.push_back(std::make_unique<CreatureBody>(*creature, static_cast<std::uint64_t>(i + 1), camera));
            creatures.push_back(std::move(creature));
        }
    }

    void buildPasses()
    {
        KRTerrainRenderPass::Dependencies ground;
        ground.terrain = [this] { return terrain.get(); };
        ground.resources = [this] { return rsc.get(); };
        ground.terrainTransform = &terrainTransform;
        terrainPass = std::make_unique<KRTerrainRenderPass>(std::move(ground));

        KRSkyRenderPass::Dependencies sky;
        sky.legacySky = [this] { return rsc->getSkyForTimeOfDay(0); };
        sky.dayLength = &noDayCycle;
        sky.renderWidth = &renderWidth;
        sky.renderHeight = &renderHeight;
        sky.device = &device;
        sky.shaderDirectory = config.modelWind.shaderFolder();
        skyPass = std::make_unique<KRSkyRenderPass>(std::move(sky));

        KRWorldObjectsRenderPass::Dependencies objects;
        objects.terrain = [this] { return terrain.get(); };
        objects.video = &config.video;
        objects.imageLightReady = [this] { return ibl->processed(); };
        objects.bindImageLight = [this](ShaderProgram& program) { ibl->bind(program, 13, 14, 15); };
        objectsPass = std::make_unique<KRWorldObjectsRenderPass>(std::move(objects));

        characterTerrain = std::make_unique<CharacterTerrain>(*terrain);
        characterPass = std::make_unique<KRCharacterRenderPass>(characterDependencies());

        postTerrain = std::make_unique<PostTerrain>(*terrain, *map);
        KRPostProcessPhase::Dependencies postDeps;
        postDeps.device = &device;
        postDeps.postProcessing = [this] { return post.get(); };
        postDeps.terrain = [this] { return postTerrain.get(); };
        postDeps.player = [] { return std::make_optional(KRPostProcessPhase::Water{}); };
        postDeps.config = &config;
        postDeps.cameraFov = &fieldOfView;
        postDeps.nearPlane = &nearPlane;
        postDeps.viewDistance = &farPlane;
        postPhase = std::make_unique<KRPostProcessPhase>(std::move(postDeps));

        probeScene = std::make_unique<ProbeScene>(*terrain, *skyPass);
        KREnvironmentProbePhase::Dependencies probeDeps;
        probeDeps.probe = probe.get();
        probeDeps.ibl = ibl.get();
        probeDeps.scene = [this] { return probeScene.get(); };
        probeDeps.config = &config;
        probeDeps.fallbackCubemap = dummyCubemap.get();
        probePhase = std::make_unique<KREnvironmentProbePhase>(std::move(probeDeps));
    }

    KRCharacterRenderPass::Dependencies characterDependencies()
    {
        KRCharacterRenderPass::Dependencies deps;
        deps.device = &device;
        deps.terrain = [this] { return characterTerrain.get(); };
        deps.map = [this] { return map.get(); };
        deps.resources = [this] { return rsc.get(); };
        deps.player = [this] {
            const glm::ivec2 tile(glm::floor(glm::vec2(camera.position.x, camera.position.z) / map->getTileLength()));
            return std::make_optional(std::make_pair(tile, false));
        };
        deps.creatures = [this] {
            std::vector<KRCharacterRenderPass::Creature*> list;
            for (const auto& body : bodies) list.push_back(body.get());
            return list;
        };
        deps.environmentProbe = probe.get();
        deps.fallbackCubemap = dummyCubemap.get();
        deps.transform = &characterTransform;
        deps.config = &config;
        return deps;
    }

    void drawCreatureShadows()
    {
        creatureShadows.clearCasters();
        creatureShadows.setDirectionalLight(glm::vec3(-0.4f, -0.85f, -0.4f));
        creatureShadows.setShadowRegion(camera.position, kShadowRadius);
        for (const auto& creature : creatures)
            creatureShadows.addCaster(creature->getGeometry().get(), creature->getTransform(), kCreatureScale, false, true);
        creatureShadows.renderShadowMap();
    }

    void drawFrame(double now)
    {
        KRGpuTimeline::mark("CreatureShadows");
        drawCreatureShadows();
        post->beginScene(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        KRGpuTimeline::mark("Terrain");
        terrainPass->run({.camera = &camera, .time = now, .drawGround = options.ground});
        skyPass->run({&camera});
        // The frame loop marks the world objects' stretch: the objects pass sits below the timeline.
        KRGpuTimeline::mark("Objects");
        objectsPass->run({.camera = &camera,
                          .deltaTime = 0.0,
                          .objectsEnabled = options.objects,
                          .worldModelsEnabled = options.worldModels,
                          .fogColor = glm::vec3(rsc->getFadeColor()) / 255.0f});
        characterPass->run({&camera});
        postPhase->run({.camera = &camera, .now = now});
        probePhase->run({.camera = &camera, .now = now, .frameTime = 0.0f});
    }
};

MilestoneFrame::MilestoneFrame(KRRhiDevice& device, const std::filesystem::path& configPath, Options options)
    : m_world(std::make_unique<World>(device, configPath, options))
{
}

MilestoneFrame::~MilestoneFrame() = default;

std::string MilestoneFrame::draw(const std::filesystem::path& folder)
{
    m_world->drawFrame(krClockSeconds());
    KRGpuTimeline::endFrame();
    return KRScreenshot::write(m_world->device.swapchain(), kWidth, kHeight, folder.string());
}

const Camera& MilestoneFrame::camera() const { return m_world->camera; }

std::vector<glm::vec3> MilestoneFrame::creatureCentres() const
{
    std::vector<glm::vec3> centres;
    for (const auto& body : m_world->bodies) centres.push_back(body->centre());
    return centres;
}

glm::vec2 MilestoneFrame::toWindow(const glm::vec3& world) const
{
    const glm::vec4 clip = m_world->camera.viewProjection * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * kWidth, (0.5f - ndc.y * 0.5f) * kHeight};
}

bool MilestoneFrame::creatureShadowsDrawn() const { return m_world->creatureShadows.renderedThisFrame(); }

} // namespace krtest
