// The puddle reflection pass on the recording device over a flat fixture terrain: without pools it
// runs once per program change into a 1 × 1 scissor; with pools every frame over the screen; the
// ray variant follows the ray scene's generation and reads the ray visibility record.
#include "render/KRPuddleReflectionPass.h"

#include "ShaderDeclarations.h"
#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "render/KRMapRayScene.h"
#include "support/LegacyRscWriter.h"
#include "support/ScopedValue.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

namespace puddle_pass_test {

struct PuddleScene {
    krtest::TerrainMapFixture fixture;
    krtest::ScopedValue<bool> rayShaders{KRGeometry::s_ray_query_shaders, false};
    krtest::ScopedValue<bool> rayMultisampled{KRGeometry::s_ray_query_multisampled, false};
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<KRRhiTexture> colour;
    std::unique_ptr<KRRhiTexture> depth;
    std::unique_ptr<KRRhiTexture> puddleBase;
    std::unique_ptr<KRPuddleReflectionPass> pass;

    explicit PuddleScene(bool rayReflections)
    {
        fixture.device.capabilities.rayQueries = rayReflections;
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        KRMapRayScene::install();
        KRTerrainRendererOptions options;
        options.basePath = fixture.runtimeWithWaterSources();
        options.rayTracedReflections = rayReflections;
        testing::internal::CaptureStdout();
        if (rayReflections) fixture.loadResources(krtest::LegacyRscWriter(2).texture(0x3def)); // a ground to reflect
        terrain = std::make_unique<TerrainRenderer>(fixture.device, fixture.loadFlat(), fixture.resources, options);
        testing::internal::GetCapturedStdout();
        colour = fixture.device.createTexture({}, "scene colour");
        depth = fixture.device.createTexture({}, "scene depth");
        puddleBase = fixture.device.createTexture({}, "puddle base");
        pass = std::make_unique<KRPuddleReflectionPass>(fixture.device, "shaders");
    }
    ~PuddleScene()
    {
        pass.reset();
        terrain.reset();
        KRTerrainRayScene::setFactory(nullptr);
        KRGeometry::bindRayScene(nullptr, nullptr, nullptr, nullptr);
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    // Runs one frame; the number of draws it made.
    std::size_t frame()
    {
        const std::size_t before = fixture.device.draws.size();
        testing::internal::CaptureStdout();
        pass->run(*terrain, {colour.get(), depth.get(), nullptr, nullptr, 1.0f});
        testing::internal::GetCapturedStdout();
        return fixture.device.draws.size() - before;
    }
    const krtest::RecordingProgram& drawnWith() const
    {
        return static_cast<const krtest::RecordingProgram&>(*fixture.device.draws.back().pipeline.program);
    }
};

TEST(KRPuddleReflectionPass, WithoutPoolsItRunsOnceIntoOnePixelWithPoolsEveryFrame)
{
    PuddleScene scene(false);
    ASSERT_EQ(scene.frame(), 1u);
    EXPECT_EQ(scene.fixture.device.scissors.back(), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(scene.fixture.device.scissorClears, 1);
    EXPECT_EQ(scene.drawnWith().last("puddleFill"), std::vector<float>{0.0f});
    EXPECT_EQ(scene.drawnWith().desc.defines, "");
    EXPECT_EQ(scene.fixture.device.draws.back().vertexCount, 3);
    EXPECT_EQ(scene.frame(), 0u) << "nothing changed: nothing drawn";

    scene.terrain->appearance().puddleFill = 0.6f;
    scene.terrain->appearance().puddleBaseTexture = scene.puddleBase.get();
    EXPECT_EQ(scene.frame(), 1u);
    EXPECT_EQ(scene.frame(), 1u);
    EXPECT_EQ(scene.fixture.device.scissors.size(), 1u) << "the whole screen";
    EXPECT_EQ(scene.drawnWith().last("puddleFill"), std::vector<float>{0.6f});
    EXPECT_EQ(scene.drawnWith().boundTexture("uPuddleBase"), scene.puddleBase.get());
    EXPECT_EQ(scene.drawnWith().last("hasEnvCubemap"), std::vector<float>{0.0f});
    EXPECT_TRUE(scene.drawnWith().sharedSamplerUnits().empty());
}

TEST(KRPuddleReflectionPass, ANewRaySceneRebuildsTheRayVariantAndRunsAnInactivePassOnceMore)
{
    PuddleScene scene(true);
    ASSERT_TRUE(scene.terrain->tracesReflections());
    ASSERT_EQ(scene.frame(), 1u);
    EXPECT_EQ(scene.drawnWith().desc.defines, "#define USE_RAY_VISIBILITY 1");
    EXPECT_EQ(scene.drawnWith().count("uScene"), 1) << "bound to the scene once";
    EXPECT_EQ(scene.drawnWith().last("rayVisibility"), std::vector<float>{0.0f}) << "no record this frame";
    EXPECT_EQ(scene.frame(), 0u);

    const std::size_t programs = scene.fixture.device.programs.size();
    testing::internal::CaptureStdout();
    scene.terrain->buildRayScene();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(scene.frame(), 1u) << "the key changed with the generation";
    EXPECT_EQ(scene.fixture.device.programs.size(), programs + 1);
    EXPECT_EQ(scene.frame(), 0u);
}

// The variant that traces for itself is built only for Metal; its source must still take every
// input the pass and the ray scene give it.
TEST(KRPuddleReflectionPass, TheTracingVariantDeclaresEverythingItIsGiven)
{
    PuddleScene scene(true);
    scene.fixture.device.capabilities.rayQueriesMultisampled = true;
    scene.terrain->appearance().puddleFill = 0.6f;
    scene.terrain->appearance().puddleBaseTexture = scene.puddleBase.get();
    ASSERT_EQ(scene.frame(), 1u);
    const auto& program = scene.drawnWith();
    EXPECT_EQ(program.desc.defines, "#define USE_RAY_QUERY 1");
    EXPECT_EQ(program.last("rayReflections"), std::vector<float>{1.0f});
    std::vector<std::string> given;
    for (const auto& call : program.calls) given.push_back(call.name);
    const std::string source = krtest::resolvedShader("puddle_reflection.fs", program.desc.defines);
    EXPECT_EQ(krtest::undeclared(source, given), std::vector<std::string>{});
}

} // namespace puddle_pass_test
