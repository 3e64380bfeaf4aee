// The map ray scene on the recording device with ray queries on: what a map without models, an
// opaque model and a holed one put into the records, masks, colour layers and the static scene;
// and the creature scene over frames (the 48 nearest, six new bodies a frame, a model swap).
#include "render/KRMapRayScene.h"

#include "TerrainMapFixture.h"
#include "WorldModelShapes.h"

#include "legacy/KRSimpleGeometry.h"
#include "player/core/Transform.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "support/ScopedValue.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

namespace map_ray_scene_test {

using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;

struct RaySceneTest : testing::Test {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<KRRhiBuffer> chunkVertices;
    std::unique_ptr<KRRhiBuffer> chunkIndices;

    void SetUp() override
    {
        fixture.device.capabilities.rayQueries = true;
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        chunkVertices = fixture.device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, 72}, nullptr, "chunk");
        chunkIndices = fixture.device.createBuffer({KRRhiIndexData, KRRhiBufferStatic, 6}, nullptr, "chunk");
    }
    void TearDown() override
    {
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    std::vector<KRTerrainRayScene::Chunk> oneChunk() const
    {
        KRTerrainRayScene::Chunk chunk;
        chunk.vertexBuffer = chunkVertices.get();
        chunk.vertexStride = 24;
        chunk.vertexCount = 3;
        chunk.indexBuffer = chunkIndices.get();
        chunk.indexCount = 3;
        return {chunk, KRTerrainRayScene::Chunk{}};
    }

    std::unique_ptr<KRMapRayScene> build(const V2MapRscFile* resources)
    {
        testing::internal::CaptureStdout();
        auto scene = std::make_unique<KRMapRayScene>(fixture.device, oneChunk(), resources);
        log = testing::internal::GetCapturedStdout();
        return scene;
    }

    std::string log;
};

TEST_F(RaySceneTest, AMapWithoutModelsHoldsTheTerrainAloneAndTheStandInTextures)
{
    const auto scene = build(nullptr);
    EXPECT_EQ(log, "[RayScene] terrain 1 chunk(s), 0 model(s), 0 placement(s), 0 record(s), 1 mask(s), 1 colour layer(s)\n");
    ASSERT_NE(scene->accelerationStructure(), nullptr);
    EXPECT_EQ(scene->accelerationStructure()->capacity(), 1u) << "the terrain instance alone";
    EXPECT_EQ(scene->creatureStructure()->capacity(), KRMapRayScene::kCreatureCapacity);
    const auto& records = fixture.device.buffers;
    const auto recordBuffer = std::find_if(records.begin(), records.end(),
                                           [](const auto& b) { return b->label == "Ray scene: cutout records"; });
    ASSERT_NE(recordBuffer, records.end());
    EXPECT_EQ((*recordBuffer)->bytes, std::vector<std::uint8_t>(4, 0)) << "one zero value";
    const auto masks = fixture.device.last("Ray scene: alpha masks");
    ASSERT_NE(masks, nullptr);
    EXPECT_EQ(masks->desc.depth, 1);
    EXPECT_EQ(masks->uploads.at({0, 0}), std::vector<std::uint8_t>(65536, 255));
    const auto colours = fixture.device.last("Ray scene: model colours");
    EXPECT_EQ(colours->uploads.at({0, 0}), std::vector<std::uint8_t>(128 * 128 * 4, 128)) << "the grey layer";

    const auto later = build(nullptr);
    EXPECT_EQ(later->generation, scene->generation + 1);
}

TEST_F(RaySceneTest, OpaqueModelsGiveOpaqueRecordsAndHoledOnesCutEveryTriangle)
{
    LegacyRscWriter writer(0);
    writer.texture(1)
        .model(LegacyRscModelWriter::block({64, 64, 64}, 0x7C00))
        .model(LegacyRscModelWriter::block({64, 64, 64}, 0x7C00).texture(256, 0));
    testing::internal::CaptureStdout();
    fixture.loadResources(writer);
    testing::internal::GetCapturedStdout();
    for (int index = 0; index < 2; ++index) {
        KRWorldModel& model = *fixture.resources->getWorldModel(index);
        model.addNear(Transform(glm::vec3(10.0f * index), glm::vec3(0.0f), glm::vec3(1.0f)));
        model.addNear(Transform(glm::vec3(50.0f + 10.0f * index), glm::vec3(0.0f), glm::vec3(1.0f)));
    }
    const auto scene = build(fixture.resources.get());
    const std::vector<glm::vec4>& records = scene->records();
    const std::size_t triangles = fixture.resources->getWorldModel(0)->getGeometry()->indices.size() / 3;
    ASSERT_EQ(records.size(), 2 * (1 + triangles) * 2);
    // The opaque model: header (0 cutouts, has opaque, colour layer 1), then its opaque triangles.
    EXPECT_EQ(records[0], glm::vec4(0.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_EQ(records[3].z, 1.0f) << "an opaque record carries the colour layer";
    // The holed model: every triangle cut, on mask layer 0, no opaque ones.
    const std::size_t second = 2 * (1 + triangles);
    EXPECT_EQ(records[second], glm::vec4(static_cast<float>(triangles), 0.0f, 2.0f, 0.0f));
    EXPECT_EQ(records[second + 3].z, 0.0f) << "mask layer 0";
    EXPECT_EQ(scene->counts().maskLayers, 1) << "only the holed model has a mask";
    EXPECT_EQ(scene->counts().colourLayers, 3);
    EXPECT_EQ(scene->accelerationStructure()->capacity(), 5u) << "terrain and four placements";
    const auto masks = fixture.device.last("Ray scene: alpha masks");
    EXPECT_EQ(masks->uploads.at({0, 0}), std::vector<std::uint8_t>(65536, 0)) << "the holed skin is cut everywhere";
}

// Bodies on a line away from the viewer, each posing a copy of one mesh.
struct Bodies {
    std::vector<std::unique_ptr<KRWorldModel>> meshes;
    std::vector<int> keys;
    std::vector<KRMapRayScene::CreatureCaster> casters;
    int poses = 0;

    explicit Bodies(int count)
    {
        keys.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            meshes.push_back(mesh(1));
            KRMapRayScene::CreatureCaster caster;
            caster.body = &keys[static_cast<std::size_t>(i)];
            caster.position = {static_cast<float>(i + 1), 0.0f, 0.0f};
            caster.place = [this, i](bool pose, KRMapRayScene::CreaturePlacement& placement) {
                if (pose) ++poses;
                placement.geometry = meshes[static_cast<std::size_t>(i)]->getGeometry();
                return true;
            };
            casters.push_back(caster);
        }
    }
    static std::unique_ptr<KRWorldModel> mesh(int boxes)
    {
        krtest::ShapeBuilder shape;
        for (int b = 0; b < boxes; ++b) shape.box({0, 0, 4.0f * b}, {2, 8, 4.0f * b + 2});
        auto model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = shape.source();
        testing::internal::CaptureStdout();
        model->buildFromMesh(source);
        testing::internal::GetCapturedStdout();
        return model;
    }
};

TEST_F(RaySceneTest, TheCreatureSceneKeepsThe48NearestAndTakesSixNewBodiesAFrame)
{
    const auto scene = build(nullptr);
    Bodies bodies(49);
    std::vector<unsigned> instances;
    for (int frame = 0; frame < 9; ++frame) {
        scene->updateCreatures(bodies.casters, glm::vec3(0.0f), 100.0f);
        instances.push_back(scene->creatureInstances());
    }
    EXPECT_EQ(instances, (std::vector<unsigned>{6, 12, 18, 24, 30, 36, 42, 48, 48}));
    EXPECT_EQ(scene->cachedCreatures(), 48u) << "the farthest of 49 never gets in";
    EXPECT_EQ(fixture.device.buffersLabelled("Ray scene: creature positions"), 48);

    bodies.casters.resize(10); // the rest walk off: dropped from the cache at once
    scene->updateCreatures(bodies.casters, glm::vec3(0.0f), 100.0f);
    EXPECT_EQ(scene->creatureInstances(), 10u);
    EXPECT_EQ(scene->cachedCreatures(), 10u);

    scene->updateCreatures({}, glm::vec3(0.0f), 100.0f);
    EXPECT_EQ(scene->creatureInstances(), 0u);
    EXPECT_EQ(scene->cachedCreatures(), 0u);
}

TEST_F(RaySceneTest, AModelSwapDropsTheBodysCachedStructure)
{
    const auto scene = build(nullptr);
    Bodies bodies(1);
    scene->updateCreatures(bodies.casters, glm::vec3(0.0f), 100.0f);
    scene->updateCreatures(bodies.casters, glm::vec3(0.0f), 100.0f);
    EXPECT_EQ(fixture.device.buffersLabelled("Ray scene: creature positions"), 1) << "rebuilt in place";
    bodies.meshes[0] = Bodies::mesh(2);
    scene->updateCreatures(bodies.casters, glm::vec3(0.0f), 100.0f);
    EXPECT_EQ(fixture.device.buffersLabelled("Ray scene: creature positions"), 2) << "new buffers for the new mesh";
    EXPECT_EQ(scene->creatureInstances(), 1u);
    EXPECT_EQ(bodies.poses, 3) << "the nearest body is posed every frame";
}

TEST_F(RaySceneTest, PosingGoesToTheRunnerOnlyWithThreeOrMoreBodiesToPose)
{
    const auto scene = build(nullptr);
    std::vector<std::size_t> runs;
    KRMapRayScene::setPoseRunner([&runs](std::size_t count, const std::function<void(std::size_t)>& body) {
        runs.push_back(count);
        for (std::size_t i = count; i-- > 0;) body(i); // any order: each call fills only its own slot
    });
    Bodies two(2);
    scene->updateCreatures(two.casters, glm::vec3(0.0f), 100.0f);
    EXPECT_TRUE(runs.empty()) << "two bodies pose on the calling thread";
    Bodies twenty(20);
    scene->updateCreatures(twenty.casters, glm::vec3(0.0f), 100.0f);
    scene->updateCreatures(twenty.casters, glm::vec3(0.0f), 100.0f);
    KRMapRayScene::setPoseRunner(nullptr);
    EXPECT_EQ(runs, (std::vector<std::size_t>{6, 12})) << "six newcomers, then those six again and six more";
    EXPECT_EQ(scene->creatureInstances(), 12u) << "twelve bodies have structures after two frames";
}

TEST(KRMapRaySceneSoftShadows, TheSunDiscIsSampledFromHalfwayToDuskOnAndAtEveryHourButNight)
{
    const struct {
        bool continuous;
        float position;
        std::int32_t timeOfDay;
        bool soft;
    } cases[] = {{true, 0.49f, 0, false}, {true, 0.5f, 2, true}, {true, 2.0f, 2, true},
                 {false, 0.0f, 0, true},  {false, 0.0f, 1, true}, {false, 2.0f, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.continuous) + " " + std::to_string(c.position) + " " + std::to_string(c.timeOfDay));
        krtest::ScopedValue<bool> continuous{KRTimeOfDayBlend::g_continuous, c.continuous};
        krtest::ScopedValue<float> position{KRTimeOfDayBlend::g_position, c.position};
        krtest::ScopedValue<std::int32_t> hour{KRGeometry::s_global_time_of_day, c.timeOfDay};
        EXPECT_EQ(KRMapRayScene::softShadows(), c.soft);
    }
}

} // namespace map_ray_scene_test
