// The terrain's depth and area-map passes on the recording device: which chunks and ground meshes
// the light's and the camera's depth passes draw (the light square's edges, the camera's own
// chunk), with which program and state, and the area map's three draws in order with their map
// sizes in world units, the objects unculled by the main view and the water blended last.
#include "TerrainMapFixture.h"

#include "legacy/KRSimpleGeometry.h"
#include "platform/Camera.h"
#include "render/core/Frustum.h"
#include "rhi/ShaderProgram.h"
#include "world/KRTerrainChunkDraw.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using krtest::LegacyMapWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using Draws = std::vector<krtest::RecordingDevice::Draw>;

TEST(TerrainLightBox, BoxesMeetTheLightSquareEdgesIncludedAndNaNCornersPass)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The light maps x and y straight onto its square; z is its depth, never tested.
    const glm::mat4 light(1.0f);
    struct Case {
        const char* name;
        glm::vec3 low, high;
        bool inside;
    };
    const Case cases[] = {
        {"inside", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, true},
        {"covering the square", {-9, -9, 0}, {9, 9, 0}, true},
        {"touching the west edge", {-3, 0, 0}, {-1, 0.5f, 0}, true},
        {"touching the north edge", {0, 1, 0}, {0.5f, 3, 0}, true},
        {"just west", {-3, 0, 0}, {-1.001f, 0.5f, 0}, false},
        {"just above", {0, 1.001f, 0}, {0.5f, 3, 0}, false},
        {"beyond the depth range", {0, 0, 50}, {0.5f, 0.5f, 90}, true},
        {"NaN corners", {nan, nan, nan}, {nan, nan, nan}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRTerrainChunkDraw::inLightBox(light, c.low, c.high), c.inside);
    }
    const glm::mat4 shifted = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
    EXPECT_FALSE(KRTerrainChunkDraw::inLightBox(light, {-5.5f, 0, 0}, {-5.2f, 0.1f, 0}));
    EXPECT_TRUE(KRTerrainChunkDraw::inLightBox(shifted, {-5.5f, 0, 0}, {-5.2f, 0.1f, 0})) << "through the matrix";
}

struct TerrainDepthPassTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<TerrainRenderer> terrain;

    TerrainDepthPassTest()
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        testing::internal::CaptureStdout();
        fixture.loadResources(LegacyRscWriter(4).texture(0x7C00).model(LegacyRscModelWriter::block({32, 32, 32}, 1)).water(
            0, 25, 0.5f, 0x402010));
        KRTerrainRendererOptions options;
        options.basePath = fixture.folder.path().string();
        terrain = std::make_unique<TerrainRenderer>(
            fixture.device, fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(10).object(20, 20, 0).water(40, 40, 0)),
            fixture.resources, options);
        testing::internal::GetCapturedStdout();
        const std::vector<KRTerrainVertex> vertices{{{3000, 0, 3000}}, {{3010, 0, 3000}}, {{3000, 0, 3010}}};
        terrain->chunks().addGroundMesh(vertices, {0, 1, 2});
    }
    ~TerrainDepthPassTest() override
    {
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    std::size_t chunkCount() const { return terrain->chunks().chunks().size(); }
    krtest::RecordingProgram& recorded(const std::unique_ptr<ShaderProgram>& program) const
    {
        return static_cast<krtest::RecordingProgram&>(*program->program);
    }
    Draws drawsSince(std::size_t mark) const
    {
        return {fixture.device.draws.begin() + static_cast<long>(mark), fixture.device.draws.end()};
    }
};

TEST_F(TerrainDepthPassTest, LightDepthDrawsEveryChunkAndGroundMeshOrOnlyThoseInTheLightsSquare)
{
    ASSERT_NE(terrain->programs().terrainShadowDepth, nullptr);
    // An orthographic light straight down over the map's first 512 x 512 units.
    const glm::mat4 light = glm::ortho(0.0f, 512.0f, -512.0f, 0.0f, -1000.0f, 1000.0f) *
                            glm::lookAt(glm::vec3(0, 500, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
    std::size_t inSquare = 0;
    for (const KRTerrainChunk& chunk : terrain->chunks().chunks()) {
        inSquare += KRTerrainChunkDraw::inLightBox(light, chunk.boundsMin, chunk.boundsMax) ? 1 : 0;
    }
    ASSERT_GT(inSquare, 0u);
    ASSERT_LT(inSquare, chunkCount());
    struct Case {
        const char* name;
        bool bias, cull;
        std::size_t drawn;
    };
    for (const Case& c : {Case{"unculled", false, false, chunkCount() + 1}, Case{"biased", true, false, chunkCount() + 1},
                          Case{"culled to the light", false, true, inSquare}}) {
        SCOPED_TRACE(c.name);
        const std::size_t mark = fixture.device.draws.size();
        EXPECT_EQ(terrain->RenderChunksToDepth(light, c.bias, c.cull), static_cast<int>(c.drawn));
        const auto draws = drawsSince(mark);
        ASSERT_EQ(draws.size(), c.drawn) << "the ground mesh lies outside the square";
        const KRRhiFixedFunction& state = *draws.front().pipeline.fixedFunction;
        EXPECT_EQ(draws.front().pipeline.program, terrain->programs().terrainShadowDepth->program.get());
        EXPECT_EQ(state.cull, 0);
        EXPECT_FALSE(state.blend);
        EXPECT_TRUE(state.depth.write);
        EXPECT_EQ(std::pair(state.depthBias, state.slopeBias), c.bias ? std::pair(4.0f, 2.0f) : std::pair(0.0f, 0.0f));
    }
    EXPECT_EQ(recorded(terrain->programs().terrainShadowDepth).last("lightSpaceMatrix").size(), 16u);

    // The flashlight's pass ignores the program it is handed and culls to its light.
    auto other = std::make_unique<ShaderProgram>(fixture.device, "shaders/terrain.vs", "shaders/terrain.fs", "", "");
    const std::size_t mark = fixture.device.draws.size();
    terrain->RenderToFlashlightShadowMap(other.get(), light);
    const auto draws = drawsSince(mark);
    EXPECT_EQ(draws.size(), inSquare);
    for (const auto& draw : draws) EXPECT_EQ(draw.pipeline.program, terrain->programs().terrainShadowDepth->program.get());
}

TEST_F(TerrainDepthPassTest, TheCameraPrepassDrawsWhatTheMainViewWouldAndTheChunkUnderTheCamera)
{
    auto prepass = std::make_unique<ShaderProgram>(fixture.device, "shaders/terrain_shadow_depth.vs",
                                                   "shaders/terrain_shadow_depth.fs", "", "");
    struct Case {
        const char* name;
        glm::vec3 position, look;
    };
    for (const Case& c : {Case{"looking across the map", {1000, 200, 1000}, {1, -0.3f, 0.4f}},
                          Case{"looking up from inside a chunk", {100, 400, 100}, {0, 1, 0.001f}}}) {
        SCOPED_TRACE(c.name);
        Camera camera(c.position, glm::radians(60.0f), 1.0f, 1.0f, 3000.0f);
        camera.SetLookAt(c.look);
        const Frustum frustum = Frustum::fromMatrix(camera.viewProjection);
        std::size_t expected = 0, inFrustum = 0;
        for (const KRTerrainChunk& chunk : terrain->chunks().chunks()) {
            expected += KRTerrainChunkDraw::inView(chunk, frustum, camera.position) ? 1 : 0;
            inFrustum += frustum.containsAABB(chunk.boundsMin - 16.0f, chunk.boundsMax + 16.0f) ? 1 : 0;
        }
        const KRTerrainChunk& mesh = terrain->chunks().groundMeshes().begin()->second;
        expected += KRTerrainChunkDraw::inView(mesh, frustum, camera.position) ? 1 : 0;
        const std::size_t mark = fixture.device.draws.size();
        EXPECT_EQ(terrain->RenderChunksToCameraDepth(camera, *prepass), static_cast<int>(expected));
        EXPECT_EQ(fixture.device.draws.size() - mark, expected);
        EXPECT_GT(expected, 0u);
        if (c.look.y > 0.5f) {
            EXPECT_EQ(inFrustum, 0u) << "only the camera's own chunk, which the frustum misses";
        }
        const glm::mat4 view = glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up);
        const std::vector<float> sent = recorded(prepass).last("lightSpaceMatrix");
        ASSERT_EQ(sent.size(), 16u);
        const glm::mat4 viewProjection = camera.projection * view;
        EXPECT_FLOAT_EQ(sent[0], viewProjection[0][0]);
        EXPECT_FLOAT_EQ(sent[14], viewProjection[3][2]);
    }
}

TEST_F(TerrainDepthPassTest, TheAreaMapDrawsGroundThenObjectsThenBlendedWaterWithWorldUnitSizes)
{
    ASSERT_NE(terrain->programs().terrainMap, nullptr);
    ASSERT_NE(terrain->programs().waterMap, nullptr);
    KRWorldModel& model = *fixture.resources->getWorldModel(0);
    ASSERT_NE(model.getGeometry(), nullptr);
    // The main view looked elsewhere last, leaving the model nothing to draw.
    Camera away({20 * 16, 120, 0}, glm::radians(60.0f), 1.0f, 1.0f, 5000.0f);
    away.SetLookAt({0, 0.2f, -1});
    terrain->RenderObjects(away, nullptr);
    ASSERT_EQ(model.getGeometry()->instanceCount, 0);

    const glm::mat4 view = glm::lookAt(glm::vec3(2048, 3000, 2048), glm::vec3(2048, 0, 2048), glm::vec3(0, 0, -1));
    const glm::mat4 projection = glm::ortho(-2048.0f, 2048.0f, -2048.0f, 2048.0f, 1.0f, 5000.0f);
    const std::size_t mark = fixture.device.draws.size();
    terrain->RenderForMap(view, projection, {2048, 3000, 2048}, 255.0f);
    terrain->RenderObjectsForMap(view, projection, {2048, 3000, 2048}, 255.0f);
    terrain->RenderWaterForMap(view, projection, {2048, 3000, 2048}, 255.0f);
    const auto draws = drawsSince(mark);

    ASSERT_EQ(draws.size(), chunkCount() + 2) << "every chunk, no ground mesh, the object, the water";
    const auto& objectDraw = draws[chunkCount()];
    const auto& waterDraw = draws.back();
    EXPECT_EQ(draws.front().pipeline.program, terrain->programs().terrainMap->program.get());
    EXPECT_EQ(objectDraw.pipeline.program, model.getGeometry()->shader->program.get());
    EXPECT_EQ(objectDraw.instanceCount, 1);
    EXPECT_EQ(waterDraw.pipeline.program, terrain->programs().waterMap->program.get());
    EXPECT_EQ(draws.front().pipeline.fixedFunction->cull, 1);
    EXPECT_FALSE(draws.front().pipeline.fixedFunction->blend);
    EXPECT_EQ(objectDraw.pipeline.fixedFunction->cull, 0);
    EXPECT_TRUE(waterDraw.pipeline.fixedFunction->blend);
    EXPECT_EQ(waterDraw.pipeline.fixedFunction->cull, 1);
    EXPECT_EQ(waterDraw.pipeline.fixedFunction->dstColor, KRRhiBlendFactor::OneMinusSrcAlpha);

    const float width = 256.0f * 16.0f;
    for (const auto* program : {&recorded(terrain->programs().terrainMap), &recorded(terrain->programs().waterMap)}) {
        EXPECT_EQ(program->last("terrainWidth"), std::vector<float>{width});
        EXPECT_EQ(program->last("terrainHeight"), std::vector<float>{width});
        EXPECT_FLOAT_EQ(program->last("fadeDistance").at(0), 0.08f * width);
        EXPECT_EQ(program->last("tileWidth"), std::vector<float>{16.0f});
        EXPECT_EQ(program->sharedSamplerUnits(), std::vector<std::string>{});
    }
    const krtest::RecordingProgram& ground = recorded(terrain->programs().terrainMap);
    EXPECT_EQ(ground.last("maxTerrainHeight"), std::vector<float>{255.0f});
    EXPECT_EQ(ground.last("useTextureIndexMap"), std::vector<float>{1.0f});
    EXPECT_EQ(ground.last("uTextureIndexMap"), std::vector<float>{11.0f});
    EXPECT_EQ(recorded(terrain->programs().waterMap).last("basic_texture"), std::vector<float>{6.0f});
    const auto& objectProgram = static_cast<const krtest::RecordingProgram&>(*model.getGeometry()->shader->program);
    EXPECT_EQ(objectProgram.last("enableShadows"), std::vector<float>{0.0f});
}

} // namespace
