// The placements of a world-object model gathered each frame through its culling cells: distance
// bands, the view cache, uploads skipped for an unchanged set, extra copies, removal, and 10,000
// random placements against brute-force filters for the near, far and shadow gathers.
#include "legacy/KRSimpleGeometry.h"
#include "render/core/Frustum.h"
#include "support/RecordingDevice.h"
#include "WorldModelShapes.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using krtest::ShapeBuilder;

// A frustum holding everything on the side x >= edge (its other planes accept all).
Frustum halfSpaceFrom(float edge)
{
    Frustum frustum;
    frustum.planes.fill(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    frustum.planes[0] = glm::vec4(1.0f, 0.0f, 0.0f, -edge);
    return frustum;
}

Transform at(float x, float z) { return Transform(glm::vec3(x, 0.0f, z), glm::vec3(0.0f), glm::vec3(1.0f)); }

std::vector<glm::vec2> sortedPositions(std::vector<glm::vec2> positions)
{
    std::sort(positions.begin(), positions.end(), [](auto a, auto b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    return positions;
}

struct InstancesFixture : testing::Test {
    krtest::RecordingDevice device;
    std::unique_ptr<KRWorldModel> model;
    std::string log;

    void SetUp() override
    {
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        model = build(ShapeBuilder().box({-8, 0, -8}, {8, 32, 8}));
    }
    void TearDown() override
    {
        model.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    std::unique_ptr<KRWorldModel> build(const ShapeBuilder& shape)
    {
        auto built = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = shape.source();
        testing::internal::CaptureStdout();
        built->buildFromMesh(source);
        log = testing::internal::GetCapturedStdout();
        return built;
    }

    void place(const std::vector<Transform>& placements, float cellSize = 128.0f)
    {
        for (const Transform& placement : placements) {
            model->addNear(placement);
        }
        model->updateNearInstances();
        testing::internal::CaptureStdout();
        model->buildInstanceCells(cellSize);
        log = testing::internal::GetCapturedStdout();
    }

    int instanceUploads() const
    {
        const auto buffer = model->getGeometry()->instanceBuffer.get();
        for (const auto& record : device.buffers) {
            if (record->buffer == buffer) {
                return record->writes;
            }
        }
        return -1;
    }

    std::vector<glm::vec2> uploaded() const
    {
        std::vector<glm::vec2> positions;
        for (const glm::mat4& m : model->getGeometry()->instanceMatrices) {
            positions.emplace_back(m[3][0], m[3][2]);
        }
        return sortedPositions(std::move(positions));
    }
};

TEST_F(InstancesFixture, WithoutCellsNothingIsGatheredOrUploaded)
{
    place({at(10, 10), at(500, 10)}, 0.0f);
    EXPECT_FALSE(model->hasCells());
    const int uploads = instanceUploads();
    EXPECT_EQ(model->updateVisibleInstances(halfSpaceFrom(-1e9f), glm::vec3(0.0f), 100.0f), 0);
    EXPECT_EQ(instanceUploads(), uploads);
    EXPECT_EQ(model->getGeometry()->instanceCount, 2);   // every placement, from updateNearInstances
    EXPECT_TRUE(model->hasInstanceWithin(glm::vec3(1e6f), 1.0f));
}

TEST_F(InstancesFixture, ACellAcrossTheDistanceIsSplitAndAPlacementAtTheDistanceIsFar)
{
    place({at(10, 10), at(90, 10), at(100, 20)});
    ASSERT_EQ(model->instanceCells().size(), 1u);
    EXPECT_EQ(model->updateVisibleInstances(halfSpaceFrom(-1e9f), glm::vec3(0.0f, 0.0f, 10.0f), 90.0f), 1);
    EXPECT_EQ(uploaded(), std::vector<glm::vec2>{glm::vec2(10, 10)});   // 90 away exactly is not near
}

TEST_F(InstancesFixture, FarSpritesNeedABakedImpostorAndStartAtTheDistance)
{
    place({at(10, 10), at(100, 10), at(300, 10)});
    const Frustum all = halfSpaceFrom(-1e9f);
    const glm::vec3 eye(10.0f, 0.0f, 10.0f);
    ASSERT_NE(model->getFarGeometry(), nullptr);
    EXPECT_EQ(model->updateFarVisibleInstances(all, eye, 90.0f), 0);   // no impostor yet
    model->impostorReady = true;
    EXPECT_EQ(model->updateFarVisibleInstances(all, eye, 90.0f), 2);   // 90 away exactly is far
    EXPECT_EQ(model->getFarGeometry()->instanceCount(), 2);
    EXPECT_EQ(model->updateVisibleInstances(all, eye, 90.0f), 1);
    model->setExtraInstances({}, {at(500, 500).getModelMatrix()});      // with an impostor it stays far
    EXPECT_EQ(model->updateFarVisibleInstances(all, eye, 90.0f), 3);
    EXPECT_EQ(model->updateVisibleInstances(all, eye, 90.0f), 1);
}

TEST_F(InstancesFixture, AnUnchangedViewOrSetUploadsNothing)
{
    place({at(10, 10), at(300, 300)});
    const Frustum all = halfSpaceFrom(-1e9f);
    const glm::vec3 eye(0.0f);
    const int before = instanceUploads();
    EXPECT_EQ(model->updateVisibleInstances(all, eye, 100.0f), 1);
    EXPECT_EQ(instanceUploads(), before + 1);
    const std::uint64_t submitted = KRWorldModel::s_cull_submitted;
    EXPECT_EQ(model->updateVisibleInstances(all, eye, 100.0f), 1);
    EXPECT_EQ(KRWorldModel::s_cull_submitted, submitted + 1);   // reused copies still count
    const glm::vec3 nudged(std::nextafter(0.0f, 1.0f), 0.0f, 0.0f);
    EXPECT_EQ(model->updateVisibleInstances(all, nudged, 100.0f), 1);   // gathered again, same set
    EXPECT_EQ(instanceUploads(), before + 1);
    EXPECT_EQ(model->updateVisibleInstances(all, nudged, 1000.0f), 2);
    EXPECT_EQ(instanceUploads(), before + 2);
}

TEST_F(InstancesFixture, ExtraCopiesJoinTheNearSetOnlyWhenTheyChange)
{
    place({at(10, 10)});
    const Frustum all = halfSpaceFrom(-1e9f);
    model->updateVisibleInstances(all, glm::vec3(0.0f), 0.0f);
    const glm::mat4 extra = at(20, 20).getModelMatrix(), farExtra = at(40, 40).getModelMatrix();
    model->setExtraInstances({extra}, {farExtra});   // no impostor: the far copy draws as a mesh
    EXPECT_EQ(model->updateVisibleInstances(all, glm::vec3(0.0f), 0.0f), 3);
    const int uploads = instanceUploads();
    model->setExtraInstances({extra}, {farExtra});
    EXPECT_EQ(model->updateVisibleInstances(all, glm::vec3(0.0f), 0.0f), 3);
    EXPECT_EQ(instanceUploads(), uploads);
    EXPECT_EQ(uploaded(), (std::vector<glm::vec2>{{10, 10}, {20, 20}, {40, 40}}));
}

TEST_F(InstancesFixture, ShadowListsTakeNearbyCellsAndFlagExtraCopies)
{
    place({at(10, 10), at(1000, 1000)});
    model->setExtraInstances({at(20, 20).getModelMatrix(), at(900, 20).getModelMatrix()}, {});
    EXPECT_EQ(model->updateShadowInstances(glm::vec3(0.0f), 50.0f, false), 2);
    EXPECT_EQ(model->getGeometry()->instanceMatrices[1][0][3], 0.0f);
    EXPECT_EQ(model->updateShadowInstances(glm::vec3(0.0f), 50.0f, true), 0);   // the box has no foliage
    // The near view uploads again after a shadow list.
    const int uploads = instanceUploads();
    model->updateVisibleInstances(halfSpaceFrom(-1e9f), glm::vec3(0.0f), 0.0f);
    EXPECT_EQ(instanceUploads(), uploads + 1);
}

TEST_F(InstancesFixture, RemovingAPlacementTakesTheLaterOfTwoEquallyNear)
{
    place({at(10, 10), at(10, 14), at(10, 6)});
    EXPECT_FALSE(model->removePlacementAt(glm::vec2(40, 40), 16.0f));
    EXPECT_EQ(model->getPlacementCount(), 3u);
    ASSERT_TRUE(model->removePlacementAt(glm::vec2(10, 12), 16.0f));   // 2 from the first and the second
    ASSERT_EQ(model->getPlacementCount(), 2u);
    EXPECT_EQ(model->getTransforms()[0].position, glm::vec3(10, 0, 10));
    EXPECT_EQ(model->getTransforms()[1].position, glm::vec3(10, 0, 6));
    EXPECT_TRUE(model->hasCells());
}

TEST_F(InstancesFixture, AFlatMeshUsesTheFallbackBoxForItsCells)
{
    model = build(ShapeBuilder().triangle({0, 0, 0}, {10, 0, 0}, {0, 0, 10}));
    place({at(0, 0)});
    EXPECT_THAT(log, testing::HasSubstr("[WorldModel] Degenerate mesh bounds; using fallback extents for cull cells\n"));
    ASSERT_EQ(model->instanceCells().size(), 1u);
    // Fallback box 128 across and tall, grown by a quarter cell and half its height plus that.
    EXPECT_EQ(model->instanceCells()[0].boxMin, glm::vec3(-96, -96, -96));
    EXPECT_EQ(model->instanceCells()[0].boxMax, glm::vec3(96, 224, 96));
}

// 10,000 placements on an 80 x 80 grid of 128-unit cells, each clear of its cell's borders.
std::vector<Transform> tenThousandPlacements()
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> cell(0, 79);
    std::uniform_real_distribution<float> within(40.0f, 80.0f);
    std::vector<Transform> placements;
    for (int i = 0; i < 10000; ++i) {
        placements.push_back(at(cell(random) * 128.0f + within(random), cell(random) * 128.0f + within(random)));
    }
    return placements;
}

TEST_F(InstancesFixture, TenThousandPlacementsGatherAsABruteForceFilter)
{
    const std::vector<Transform> placements = tenThousandPlacements();
    place(placements);
    const float edge = 40 * 128.0f;   // a cell border
    for (const float distance : {0.0f, 1500.0f, 4000.0f}) {
        for (const glm::vec3 eye : {glm::vec3(5000, 10, 5000), glm::vec3(-300, 10, 9000)}) {
            SCOPED_TRACE(testing::Message() << distance << " from " << eye.x);
            std::vector<glm::vec2> expected;
            for (const Transform& placement : placements) {
                const glm::vec3 d = placement.position - eye;
                if (placement.position.x >= edge && (distance <= 0.0f || glm::dot(d, d) < distance * distance)) {
                    expected.emplace_back(placement.position.x, placement.position.z);
                }
            }
            EXPECT_EQ(model->updateVisibleInstances(halfSpaceFrom(edge), eye, distance),
                      static_cast<std::int64_t>(expected.size()));
            EXPECT_EQ(uploaded(), sortedPositions(expected));
        }
    }
}

TEST_F(InstancesFixture, TenThousandPlacementsGatherFarSpritesBeyondTheDistance)
{
    const std::vector<Transform> placements = tenThousandPlacements();
    place(placements);
    model->impostorReady = true;
    const float edge = 40 * 128.0f;
    for (const float distance : {1500.0f, 4000.0f}) {
        const glm::vec3 eye(5000, 10, 5000);
        SCOPED_TRACE(distance);
        const auto expected = std::count_if(placements.begin(), placements.end(), [&](const Transform& placement) {
            const glm::vec3 d = placement.position - eye;
            return placement.position.x >= edge && glm::dot(d, d) >= distance * distance;
        });
        EXPECT_EQ(model->updateFarVisibleInstances(halfSpaceFrom(edge), eye, distance), expected);
        EXPECT_EQ(model->getFarGeometry()->instanceCount(), expected);
    }
}

TEST_F(InstancesFixture, TenThousandPlacementsGiveShadowListsOfTheCellsNearThePoint)
{
    const std::vector<Transform> placements = tenThousandPlacements();
    place(placements);
    // Brute force over the cells: a cell's box spans its placements grown by the mesh's half
    // width (8) and a quarter cell (32); it casts when its x-z rectangle lies within the radius.
    std::map<std::pair<int, int>, std::pair<glm::vec2, glm::vec2>> boxes;
    for (const Transform& placement : placements) {
        const glm::vec2 p(placement.position.x, placement.position.z);
        const auto key = std::pair(static_cast<int>(p.x / 128.0f), static_cast<int>(p.y / 128.0f));
        const auto [box, added] = boxes.try_emplace(key, p, p);
        box->second = {glm::min(box->second.first, p), glm::max(box->second.second, p)};
    }
    for (const auto& [centre, radius] : {std::pair(glm::vec3(5000, 0, 5000), 300.0f), std::pair(glm::vec3(10, 0, 10), 1000.0f),
                                         std::pair(glm::vec3(-500, 0, 4000), 600.0f)}) {
        SCOPED_TRACE(testing::Message() << radius << " around " << centre.x << ", " << centre.z);
        std::vector<glm::vec2> expected;
        for (const Transform& placement : placements) {
            const glm::vec2 p(placement.position.x, placement.position.z);
            const auto& [low, high] = boxes.at({static_cast<int>(p.x / 128.0f), static_cast<int>(p.y / 128.0f)});
            const glm::vec2 nearest = glm::clamp(glm::vec2(centre.x, centre.z), low - 40.0f, high + 40.0f);
            if (glm::distance(nearest, glm::vec2(centre.x, centre.z)) <= radius) {
                expected.push_back(p);
            }
        }
        EXPECT_EQ(model->updateShadowInstances(centre, radius, false), static_cast<std::int64_t>(expected.size()));
        EXPECT_EQ(uploaded(), sortedPositions(expected));
    }
}

} // namespace
