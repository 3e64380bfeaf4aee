// The terrain's ray scene on a recording device that claims ray queries, with a recording scene
// in place of the lighting side's: what the scene is made from, what gets bound where, and the
// answers the lighting and water passes read.
#include "TerrainMapFixture.h"

#include "render/core/KRTerrainRayScene.h"
#include "support/ScopedValue.h"
#include "legacy/KRTerrainTextureSet.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using krtest::LegacyMapWriter;

class RecordingRayScene final : public KRTerrainRayScene {
public:
    RecordingRayScene(KRRhiDevice& device, std::vector<Chunk> chunks, bool withColour)
        : chunks(std::move(chunks)), m_structure(device.createTopLevelAS(16, "terrain")),
          m_colour(withColour ? device.createTexture(KRRhiTextureDesc{}, "ray colour") : nullptr)
    {
    }
    KRRhiTopLevelAS* accelerationStructure() const override { return m_structure.get(); }
    KRRhiTopLevelAS* creatureStructure() const override { return nullptr; }
    KRRhiBuffer* cutoutBuffer() const override { return nullptr; }
    KRRhiTexture* alphaMasks() const override { return nullptr; }
    KRRhiTexture* colourTexture() const override { return m_colour.get(); }
    void bindTo(KRRhiShaderProgram& program) override { program.setBool("sceneBound", true); }

    std::vector<Chunk> chunks;

private:
    std::unique_ptr<KRRhiTopLevelAS> m_structure;
    std::unique_ptr<KRRhiTexture> m_colour;
};

struct RaySceneTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    krtest::ScopedValue<bool> rayShaders{KRGeometry::s_ray_query_shaders, false};
    krtest::ScopedValue<bool> rayMultisampled{KRGeometry::s_ray_query_multisampled, false};
    std::vector<RecordingRayScene*> scenes;
    bool withColour = true;
    bool failBuild = false;

    RaySceneTest()
    {
        fixture.device.capabilities.rayQueries = true;
        fixture.device.capabilities.rayQueriesMultisampled = true;
        KRTerrainRayScene::setFactory([this](KRRhiDevice& device, const std::vector<KRTerrainRayScene::Chunk>& chunks,
                                             const V2MapRscFile*) -> std::unique_ptr<KRTerrainRayScene> {
            if (failBuild) throw std::runtime_error("no memory for the structures");
            auto scene = std::make_unique<RecordingRayScene>(device, chunks, withColour);
            scenes.push_back(scene.get());
            return scene;
        });
    }
    ~RaySceneTest() override
    {
        KRTerrainRayScene::setFactory(nullptr);
        KRGeometry::bindRayScene(nullptr, nullptr, nullptr, nullptr);
    }

    std::unique_ptr<TerrainRenderer> renderer(bool shadows, bool reflections)
    {
        const KRMapType type = KRMapType::Small;
        KRTerrainRendererOptions options;
        options.basePath = fixture.runtimeWithWaterSources();
        options.rayTracedShadows = shadows;
        options.rayTracedReflections = reflections;
        const std::string bytes = LegacyMapWriter(type).bytes();
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        auto map = std::make_shared<V2MapFile>(type, std::span<const std::uint8_t>(data, bytes.size()), "RAY.MAP",
                                               fixture.resources, false);
        return std::make_unique<TerrainRenderer>(fixture.device, map, fixture.resources, options);
    }

    static krtest::RecordingProgram& program(const std::unique_ptr<ShaderProgram>& made)
    {
        return static_cast<krtest::RecordingProgram&>(*made->program);
    }
};

TEST_F(RaySceneTest, RayShadowsBuildTheSceneFromEveryChunkAndBindItToTerrainAndWater)
{
    auto terrain = renderer(true, false);
    ASSERT_EQ(scenes.size(), 1u);
    const auto& chunks = terrain->chunks().chunks();
    ASSERT_EQ(scenes[0]->chunks.size(), chunks.size());
    EXPECT_EQ(scenes[0]->chunks[0].vertexStride, 24u);
    EXPECT_EQ(scenes[0]->chunks[0].vertexCount, 1089u);
    EXPECT_EQ(scenes[0]->chunks[0].indexFormat, 0u);
    EXPECT_EQ(scenes[0]->chunks[0].indexBuffer, chunks[0].indexBuffer.get());

    krtest::RecordingProgram& ground = program(terrain->programs().terrain);
    EXPECT_EQ(ground.count("uScene"), 1);
    EXPECT_EQ(ground.last("rayTracedShadows"), std::vector<float>{1.0f});
    EXPECT_EQ(ground.desc.defines, "#define USE_RAY_QUERY 1");
    EXPECT_EQ(program(terrain->programs().waterSurface).last("rayTracedShadows"), std::vector<float>{1.0f});
    EXPECT_TRUE(terrain->castsRayShadows());
    EXPECT_EQ(terrain->shadowRayScene(), scenes[0]);
    EXPECT_TRUE(KRGeometry::s_ray_query_shaders);
    EXPECT_EQ(KRGeometry::s_rayScene, scenes[0]->accelerationStructure());

    terrain.reset();
    EXPECT_EQ(KRGeometry::s_rayScene, nullptr) << "the models no longer trace a scene that is gone";
}

TEST_F(RaySceneTest, ReflectionsWithoutRayShadowsLeaveTheTerrainOnShadowMaps)
{
    fixture.loadResources(krtest::LegacyRscWriter(4).texture(0x7C00).texture(0x001F));
    const auto terrain = renderer(false, true);
    ASSERT_EQ(scenes.size(), 1u);
    krtest::RecordingProgram& ground = program(terrain->programs().terrain);
    EXPECT_EQ(ground.last("rayTracedShadows"), std::vector<float>{0.0f});
    EXPECT_EQ(ground.count("uScene"), 0);
    EXPECT_EQ(program(terrain->programs().waterSurface).last("rayTracedShadows"), std::vector<float>{0.0f});
    EXPECT_EQ(program(terrain->programs().waterSurface).last("sceneBound"), std::vector<float>{1.0f});
    EXPECT_FALSE(terrain->castsRayShadows());
    EXPECT_EQ(terrain->shadowRayScene(), nullptr);
    EXPECT_TRUE(terrain->tracesReflections());

    krtest::RecordingProgram& water = program(terrain->programs().waterSurface);
    EXPECT_TRUE(terrain->bindRayReflectionInputs(water));
    EXPECT_EQ(water.last("rayTerrainIndexMap"), std::vector<float>{16.0f});
    EXPECT_EQ(water.boundTexture("rayTerrainIndexMap"), terrain->textureIndexMap());
    EXPECT_EQ(water.boundTexture("rayTerrainTextures"), fixture.resources->terrainTextures().textureArray());
    EXPECT_EQ(water.last("rayMapTiles"), (std::vector<float>{256.0f, 256.0f}));
    EXPECT_EQ(water.last("raySkyLight"), (std::vector<float>{0.45f, 0.45f, 0.45f}));
}

TEST_F(RaySceneTest, AFailedBuildOrAMissingColourTextureTurnsTheRayPathsOff)
{
    failBuild = true;
    const auto failed = renderer(true, true);
    EXPECT_EQ(program(failed->programs().terrain).last("rayTracedShadows"), std::vector<float>{0.0f});
    EXPECT_FALSE(failed->castsRayShadows());
    EXPECT_FALSE(failed->tracesReflections());
    EXPECT_EQ(failed->shadowRayScene(), nullptr);

    failBuild = false;
    withColour = false;
    const auto colourless = renderer(false, true);
    EXPECT_FALSE(colourless->tracesReflections());
    krtest::RecordingProgram& water = program(colourless->programs().waterSurface);
    const std::size_t before = water.calls.size();
    EXPECT_FALSE(colourless->bindRayReflectionInputs(water));
    ASSERT_EQ(water.calls.size(), before + 1);
    EXPECT_EQ(water.calls.back().name, "rayReflections");
}

TEST_F(RaySceneTest, GroundMeshesRebuildAnExistingSceneOnly)
{
    const auto terrain = renderer(true, false);
    const std::vector<KRTerrainVertex> vertices(3);
    const int id = terrain->chunks().addGroundMesh(vertices, {0, 1, 2});
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[1]->chunks.size(), terrain->chunks().chunks().size() + 1);
    EXPECT_EQ(scenes[1]->chunks.back().vertexStride, 40u);
    terrain->chunks().removeGroundMesh(id);
    EXPECT_EQ(scenes.size(), 3u);

    fixture.device.capabilities.rayQueries = false;
    const auto plain = renderer(true, true);
    plain->chunks().addGroundMesh(vertices, {0, 1, 2});
    EXPECT_EQ(scenes.size(), 3u) << "no scene, nothing to rebuild";
}

} // namespace
