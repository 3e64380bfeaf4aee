// The ray visibility phase on the recording device over a fixture terrain with ray shadows and the
// map ray scene: nothing is published where multisampled passes trace for themselves; elsewhere
// the prepass and the trace run and the record reaches the terrain and the models; the targets
// follow the scene size (made once per size) and the trace program follows the scene's generation.
#include "render/KRRayVisibilityPhase.h"

#include "ShaderDeclarations.h"
#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "platform/Camera.h"
#include "render/KRCreatureShadowService.h"
#include "render/KRMapRayScene.h"
#include "render/KRPostProcessing.h"
#include "support/LegacyRscWriter.h"
#include "support/ScopedValue.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace ray_visibility_test {

struct RayVisibilityScene {
    krtest::TerrainMapFixture fixture;
    krtest::ScopedValue<bool> rayShaders{KRGeometry::s_ray_query_shaders, false};
    krtest::ScopedValue<bool> rayMultisampled{KRGeometry::s_ray_query_multisampled, false};
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<KRPostProcessing> post;
    Camera camera{{100, 80, 100}, glm::radians(60.0f), 4.0f / 3.0f, 1.0f, 4000.0f};
    std::string log;

    explicit RayVisibilityScene(bool multisampledTracing, bool reflections = false)
    {
        fixture.device.capabilities.rayQueries = true;
        fixture.device.capabilities.rayQueriesMultisampled = multisampledTracing;
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        KRMapRayScene::install();
        KRTerrainRendererOptions options;
        options.basePath = fixture.runtimeWithWaterSources();
        options.rayTracedShadows = true;
        options.rayTracedReflections = reflections;
        testing::internal::CaptureStdout();
        if (reflections) fixture.loadResources(krtest::LegacyRscWriter(2).texture(0x3def)); // a ground to reflect
        terrain = std::make_unique<TerrainRenderer>(fixture.device, fixture.loadFlat(), fixture.resources, options);
        post = std::make_unique<KRPostProcessing>(fixture.device, 320, 200, "shaders");
        testing::internal::GetCapturedStdout();
        camera.SetLookAt({1, -0.5f, 1});
    }
    ~RayVisibilityScene()
    {
        post.reset();
        terrain.reset();
        KRTerrainRayScene::setFactory(nullptr);
        KRGeometry::bindRayScene(nullptr, nullptr, nullptr, nullptr);
        KRGeometry::bindRayVisibility(nullptr);
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    KRCreatureShadowService* creatureShadows = nullptr;

    KRRayVisibilityPhase phase()
    {
        KRRayVisibilityPhase::Dependencies d;
        d.device = &fixture.device;
        d.terrain = [this] { return terrain.get(); };
        d.creatureShadows = [this] { return creatureShadows; };
        d.postProcessing = [this] { return post.get(); };
        d.shaderDirectory = "shaders";
        return KRRayVisibilityPhase(std::move(d));
    }
    void run(KRRayVisibilityPhase& phase, int waterDetail = KRRayVisibilityPhase::WaterDetailLow)
    {
        testing::internal::CaptureStdout();
        phase.run({&camera, waterDetail});
        log += testing::internal::GetCapturedStdout();
    }
    int passes(const char* label) const
    {
        return static_cast<int>(std::count_if(fixture.device.passes.begin(), fixture.device.passes.end(), [&](const auto& p) {
            return p.desc.label != nullptr && std::strcmp(p.desc.label, label) == 0;
        }));
    }
    int texturesLabelled(const char* label) const
    {
        return static_cast<int>(std::count_if(fixture.device.textures.begin(), fixture.device.textures.end(),
                                              [&](const auto& t) { return t->label == label; }));
    }
};

TEST(KRRayVisibilityPhase, PublishesOnlyWhereMultisampledPassesCannotTrace)
{
    for (const bool multisampled : {true, false}) {
        SCOPED_TRACE(multisampled);
        RayVisibilityScene scene(multisampled);
        ASSERT_TRUE(scene.terrain->castsRayShadows());
        auto phase = scene.phase();
        EXPECT_EQ(phase.wanted(scene.terrain.get()), !multisampled);
        scene.run(phase);
        EXPECT_EQ(scene.passes("Ray prepass"), multisampled ? 0 : 1);
        EXPECT_EQ(scene.passes("Ray visibility"), multisampled ? 0 : 1);
        EXPECT_EQ(scene.texturesLabelled("Ray visibility"), multisampled ? 0 : 1);
        EXPECT_EQ(scene.terrain->terrainRayVisibility, multisampled ? nullptr : &phase.sceneVisibility());
        EXPECT_EQ(KRGeometry::s_rayVisibility, multisampled ? nullptr : &phase.sceneVisibility());
        if (!multisampled) {
            EXPECT_EQ(phase.sceneVisibility().projection, scene.camera.projection);
            EXPECT_NE(phase.sceneVisibility().prepassPosition, nullptr);
        }
    }
}

TEST(KRRayVisibilityPhase, TargetsAreMadeOncePerSceneSizeAndTheTraceProgramOncePerRayScene)
{
    RayVisibilityScene scene(false);
    auto phase = scene.phase();
    scene.run(phase);
    scene.run(phase);
    EXPECT_EQ(scene.texturesLabelled("Ray prepass depth"), 1);
    EXPECT_EQ(scene.log, "[RayVisibility] 320x200\n");
    scene.post->resize(640, 400);
    scene.log.clear();
    scene.run(phase);
    scene.run(phase);
    EXPECT_EQ(scene.texturesLabelled("Ray prepass depth"), 2);
    EXPECT_EQ(scene.log, "[RayVisibility] 640x400\n");
    EXPECT_EQ(scene.fixture.device.last("Ray visibility reflection")->desc.width, 640);

    // Programs the device made; the trace program is the last one the phase made.
    const auto& made = scene.fixture.device.programs;
    EXPECT_EQ(made.back()->desc.fragment, "shaders/ray_visibility.fs");
    std::size_t before = made.size();
    scene.run(phase);
    EXPECT_EQ(made.size(), before) << "the same scene: the program stays";
    testing::internal::CaptureStdout();
    scene.terrain->buildRayScene();
    testing::internal::GetCapturedStdout();
    before = made.size();
    scene.run(phase);
    ASSERT_EQ(made.size(), before + 1) << "a new scene generation rebuilds the trace program";
    EXPECT_EQ(made.back()->desc.fragment, "shaders/ray_visibility.fs");
    EXPECT_EQ(made.back()->desc.defines, "#define USE_RAY_QUERY 1");
    EXPECT_EQ(made.back()->count("rayTracedShadows"), 1) << "bound to the new scene";
}

TEST(KRRayVisibilityPhase, TheTraceTakesSoftShadowsAndPoolsAndItsSourceDeclaresEverythingItIsGiven)
{
    RayVisibilityScene scene(false, true);
    ASSERT_TRUE(scene.terrain->tracesReflections());
    krtest::ScopedValue<std::int32_t> night{KRGeometry::s_global_time_of_day, 2};
    const auto puddleBase = scene.fixture.device.createTexture({}, "puddle base");
    auto phase = scene.phase();
    scene.run(phase);
    const auto* trace = scene.fixture.device.programs.back();
    ASSERT_EQ(trace->desc.fragment, "shaders/ray_visibility.fs");
    EXPECT_EQ(trace->last("raySoftShadows"), std::vector<float>{0.0f}) << "hard shadows by night";
    EXPECT_EQ(trace->last("puddleRays"), std::vector<float>{0.0f}) << "no pools yet";

    scene.terrain->appearance().puddleFill = 0.5f;
    scene.terrain->appearance().puddleBaseTexture = puddleBase.get();
    KRGeometry::s_global_time_of_day = 0;
    scene.run(phase);
    EXPECT_EQ(trace->last("raySoftShadows"), std::vector<float>{1.0f});
    EXPECT_EQ(trace->last("puddleRays"), std::vector<float>{1.0f});
    EXPECT_EQ(trace->boundTexture("uPuddleBase"), puddleBase.get());
    EXPECT_EQ(trace->last("puddleFill"), std::vector<float>{0.5f});
    EXPECT_TRUE(trace->sharedSamplerUnits().empty());

    std::vector<std::string> given;
    for (const auto& call : trace->calls) given.push_back(call.name);
    const std::string source = krtest::resolvedShader("ray_visibility.fs", trace->desc.defines);
    EXPECT_EQ(krtest::undeclared(source, given), std::vector<std::string>{});
}

TEST(KRRayVisibilityPhase, TheWaterRaysTraceOverTheScenesDepthAndPublishTheirOwnRecord)
{
    RayVisibilityScene scene(false);
    ASSERT_TRUE(scene.terrain->hasWaterRaysProgram());
    auto phase = scene.phase();
    scene.run(phase, KRRayVisibilityPhase::WaterDetailMedium);
    EXPECT_EQ(scene.passes("Water rays"), 1);
    EXPECT_EQ(scene.texturesLabelled("Water rays depth"), 0) << "the scene prepass's depth is shared";
    const KRRayVisibility& water = phase.waterVisibility();
    EXPECT_EQ(scene.terrain->waterRayVisibility, &water);
    EXPECT_EQ(water.prepassDepth, phase.sceneVisibility().prepassDepth);
    EXPECT_EQ(water.prepassPosition, nullptr) << "no match data for the water";
    EXPECT_NE(water.reflection, phase.sceneVisibility().reflection);
    EXPECT_EQ(water.reflectionStride, 2);
    EXPECT_EQ(water.projection, scene.camera.projection);
    const auto& pass = std::find_if(scene.fixture.device.passes.begin(), scene.fixture.device.passes.end(),
                                    [](const auto& p) { return p.desc.label && std::strcmp(p.desc.label, "Water rays") == 0; })
                           ->desc;
    EXPECT_EQ(pass.color[0].clear[3], -3.0f) << "no water drawn";
    EXPECT_EQ(pass.color[2].clear[0], 1.0f) << "lamps clear";
    EXPECT_EQ(pass.depth.load, KRRhiLoadKeep);

    for (const auto& [detail, stride] : {std::pair{0, 4}, std::pair{1, 2}, std::pair{2, 1}}) {
        EXPECT_EQ(KRRayVisibilityPhase::reflectionStride(detail), stride);
    }
    scene.run(phase, KRRayVisibilityPhase::WaterDetailHigh);
    EXPECT_EQ(phase.waterVisibility().reflectionStride, 1);
    EXPECT_EQ(scene.texturesLabelled("Water rays reflection"), 1) << "the targets are kept";

    RayVisibilityScene multisampled(true);
    auto idle = multisampled.phase();
    multisampled.run(idle);
    EXPECT_EQ(multisampled.passes("Water rays"), 0);
    EXPECT_EQ(multisampled.terrain->waterRayVisibility, nullptr);
}

TEST(KRRayVisibilityPhase, WaterTargetsKeepTheirDepthChoiceAndSizeOrAreMadeAgain)
{
    krtest::RecordingDevice device;
    KRRayVisibilityPhase::WaterTargets targets;
    const auto labelled = [&](const char* label) {
        return std::count_if(device.textures.begin(), device.textures.end(), [&](const auto& t) { return t->label == label; });
    };
    ASSERT_TRUE(targets.ensure(device, 64, 32, "Water rays", nullptr));
    EXPECT_EQ(labelled("Water rays depth"), 1);
    EXPECT_EQ(targets.depth, targets.ownDepth.get());
    ASSERT_TRUE(targets.ensure(device, 64, 32, "Water rays", nullptr));
    EXPECT_EQ(labelled("Water rays reflection"), 1) << "unchanged: kept";

    KRRhiTextureDesc depthDesc;
    depthDesc.format = KRRhiFormat::Depth32F;
    depthDesc.width = 64;
    depthDesc.height = 32;
    const auto shared = device.createTexture(depthDesc, "scene depth");
    ASSERT_TRUE(targets.ensure(device, 64, 32, "Water rays", shared.get()));
    EXPECT_EQ(targets.depth, shared.get());
    EXPECT_EQ(targets.ownDepth, nullptr);
    EXPECT_EQ(labelled("Water rays reflection"), 2) << "another depth: made again";
    ASSERT_TRUE(targets.ensure(device, 64, 32, "Water rays", nullptr));
    EXPECT_EQ(labelled("Water rays depth"), 2) << "back to its own depth";
    targets.reset();
    EXPECT_EQ(targets.target, nullptr);
    EXPECT_EQ(targets.depth, nullptr);
}

TEST(KRRayVisibilityPhase, TheTraceTakesTheCreatureShadowsLiveFoliageRegion)
{
    RayVisibilityScene scene(false);
    KRCreatureShadowService creatureShadows;
    scene.creatureShadows = &creatureShadows;
    auto phase = scene.phase();
    scene.run(phase);
    const auto* trace = scene.fixture.device.programs.back();
    ASSERT_EQ(trace->desc.fragment, "shaders/ray_visibility.fs");
    EXPECT_EQ(trace->count("rayLiveFoliageRadius"), 1);
    EXPECT_EQ(trace->last("rayLiveFoliageRadius"), std::vector<float>{0.0f}) << "no live foliage pass this frame";
    EXPECT_EQ(trace->last("enableCreatureShadows"), std::vector<float>{0.0f});
}

} // namespace ray_visibility_test
