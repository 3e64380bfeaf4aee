// What a world-object model measures on its mesh (canopy grid, trunk radii, sway, pushing and
// yielding), the switches a sidecar sets, and the keys its clip textures are cached under.
#include "legacy/KRByteCursor.h"
#include "legacy/KRMapType.h"
#include "mods/core/KRObjectOverride.h"
#include "support/LegacyRscModelWriter.h"
#include "support/ModelDeviceScope.h"
#include "WorldModelShapes.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <cmath>
#include <span>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using krtest::LegacyRscModelWriter;
using krtest::ShapeBuilder;

constexpr std::uint16_t kLeaf = krtest::kLeafFace;

struct WorldModelFixture : testing::Test {
    krtest::ModelDeviceScope devices;

    std::unique_ptr<KRWorldModel> build(const ShapeBuilder& shape, KRWorldModel::ObjectInfo info = {})
    {
        auto model = std::make_unique<KRWorldModel>(info);
        KRWorldModel::MeshSource source = shape.source();
        testing::internal::CaptureStdout();
        model->buildFromMesh(source);
        log = testing::internal::GetCapturedStdout();
        return model;
    }

    std::unique_ptr<KRWorldModel> read(const LegacyRscModelWriter& writer)
    {
        const std::string bytes = writer.bytes(false);
        KRByteCursor cursor(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "model");
        testing::internal::CaptureStdout();
        auto model = std::make_unique<KRWorldModel>(KRMapType::V2, cursor);
        log = testing::internal::GetCapturedStdout();
        return model;
    }

    std::string log;
};

float canopy(const KRWorldModel& model, int row, int column)
{
    return model.canopyHeights[static_cast<std::size_t>(row * KRWorldModel::kCanopySide + column)];
}

TEST_F(WorldModelFixture, CanopyGridKeepsTheHighestVisibleVertexPerCell)
{
    struct Case {
        const char* name;
        ShapeBuilder shape;
        int row, column;
        float height;
    };
    const Case cases[] = {
        // Box 0..150 in x and z: 10 units a cell. A vertex at (75, 40, 75) lands in row 8, column 8.
        {"highest wins", ShapeBuilder().box({0, 0, 0}, {150, 10, 150}).vertex({75, 40, 75}).vertex({75, 30, 75}), 8, 8, 40},
        {"hidden vertex ignored", ShapeBuilder().box({0, 0, 0}, {150, 10, 150}).vertex({75, 90, 75}, 1), 8, 8,
         KRWorldModel::kEmptyCanopy},
        {"no vertex there stays empty", ShapeBuilder().box({0, 0, 0}, {150, 10, 150}), 3, 7, KRWorldModel::kEmptyCanopy},
        {"corner vertex", ShapeBuilder().box({0, 0, 0}, {150, 10, 150}), 15, 15, 10},
        // Flat in z: no depth to divide, so every vertex falls into row 0.
        {"flat in z maps to row 0", ShapeBuilder().triangle({0, 0, 5}, {150, 0, 5}, {150, 20, 5}), 0, 15, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = build(c.shape);
        EXPECT_EQ(canopy(*model, c.row, c.column), c.height);
        if (std::string(c.name) == "flat in z maps to row 0") {
            for (int row = 1; row < KRWorldModel::kCanopySide; ++row) {
                for (int column = 0; column < KRWorldModel::kCanopySide; ++column) {
                    EXPECT_EQ(canopy(*model, row, column), KRWorldModel::kEmptyCanopy) << row << "," << column;
                }
            }
        }
    }
}

TEST_F(WorldModelFixture, TrunkBoleAndBaseRadiiMeasureTheLowBandsOfTheShape)
{
    // 100 tall: the trunk band ends at 30; the base band at max(5, 2) = 5 over the raw extent.
    ShapeBuilder tree;
    tree.triangle({-2, 0, 0}, {0, 0, 3}, {0, 100, 0})                 // bark reaching 3 at the ground
        .triangle({6, 20, 0}, {0, 20, 0}, {0, 25, 0}, kLeaf)        // a leaf card reaching 6 at height 20
        .triangle({0, 40, 0}, {50, 40, 0}, {0, 41, 0})              // a bough above the trunk band
        .triangle({0, 2, 0}, {0, 2, 9}, {0, 3, 0}, 0, 1);           // hidden: counts for nothing
    const auto model = build(tree);
    EXPECT_FLOAT_EQ(model->trunkRadius, 6.0f);   // every visible vertex up to 30, leaves included
    EXPECT_FLOAT_EQ(model->boleRadius, 3.0f);    // only over the faces that are not foliage
    EXPECT_FLOAT_EQ(model->baseRadius, 3.0f);    // up to 5 above the lowest vertex
    EXPECT_FLOAT_EQ(model->foliageShare, 0.25f);
    EXPECT_EQ(model->boundsMin, glm::vec3(-2.5f, -0.5f, 0));   // from the first vertex widened in x and y
    EXPECT_EQ(model->boundsMax, glm::vec3(50, 100, 9));
}

TEST_F(WorldModelFixture, SwayAmplitudePushingAndWindFollowTheShape)
{
    struct Case {
        const char* name;
        ShapeBuilder shape;
        std::int32_t radius;
        bool pushable;
        bool swaying;
    };
    const Case cases[] = {
        {"tall slim foliage", ShapeBuilder().box({-5, 0, -5}, {5, 100, 5}, kLeaf), 0, true, true},
        {"broad flat bush", ShapeBuilder().box({-500, 0, -500}, {500, 100, 500}, kLeaf), 0, false, true},
        {"foliage with a collision radius", ShapeBuilder().box({-5, 0, -5}, {5, 100, 5}, kLeaf), 4, false, true},
        {"rock without foliage", ShapeBuilder().box({-5, 0, -5}, {5, 100, 5}), 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KRWorldModel::ObjectInfo info;
        info.radius = c.radius;
        const auto model = build(c.shape, info);
        EXPECT_FLOAT_EQ(model->swayAmplitude, std::sqrt(30000.0f) * KRGeometry::s_wind_sway_fraction);
        ASSERT_NE(model->getGeometry(), nullptr);
        EXPECT_EQ(model->getGeometry()->pushable, c.pushable);
        EXPECT_FLOAT_EQ(model->getGeometry()->windInfluence, c.swaying ? model->swayAmplitude : 0.0f);
    }
}

TEST_F(WorldModelFixture, SwayAttributesBendTheCrownAndStillTheFoot)
{
    const auto model = build(ShapeBuilder().box({-10, 0, -10}, {10, 100, 10}, kLeaf));
    for (const Vertex& vertex : model->getGeometry()->GetVertices()) {
        if (vertex.position.y == 0.0f) {
            EXPECT_EQ(vertex.foliage.x, 0.0f);   // the foot never bends
        } else {
            EXPECT_FLOAT_EQ(vertex.foliage.x, 1.0f);   // top corner at the full reach: 1 × (0.25 + 0.75)
        }
        EXPECT_EQ(vertex.foliage.z, 0.0f);       // no rig: bone 0
    }
}

TEST_F(WorldModelFixture, YieldingFollowsTheOverrideUnlessTheModelHasWalls)
{
    KRWorldModel::ObjectInfo bounded;
    bounded.flags = KRWorldModel::kBoundingFlag;
    struct Case {
        const char* name;
        ShapeBuilder shape;
        KRWorldModel::ObjectInfo info;
        std::int32_t yield;
        bool yieldable;
    };
    const ShapeBuilder swaying = ShapeBuilder().box({-5, 0, -5}, {5, 100, 5}, kLeaf);
    const ShapeBuilder hut = ShapeBuilder().box({-64, 0, -64}, {64, 256, 64}).box({-64, 0, 64}, {64, 256, -64});
    const Case cases[] = {
        {"swaying, automatic", swaying, {}, -1, true},
        {"swaying, told no", swaying, {}, 0, false},
        {"rigid, automatic", hut, {}, -1, false},
        {"rigid, told yes", hut, {}, 1, true},
        {"walls, told yes", hut, bounded, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = build(c.shape, c.info);
        KRObjectOverride override;
        override.yield = c.yield;
        override.applyTo(*model);
        EXPECT_EQ(model->isYieldable(), c.yieldable);
    }
}

TEST_F(WorldModelFixture, FoliageNeverGetsWallsEvenWhenBounded)
{
    KRWorldModel::ObjectInfo bounded;
    bounded.flags = KRWorldModel::kBoundingFlag;
    const auto hut = build(ShapeBuilder().box({-64, 0, -64}, {64, 256, 64}).box({-64, 0, 64}, {64, 256, -64}), bounded);
    EXPECT_NE(hut->footprint(), nullptr);
    const auto thatch = build(ShapeBuilder().box({-64, 0, -64}, {64, 256, 64}).box({-64, 0, 64}, {64, 256, -64}, kLeaf),
                              bounded);
    EXPECT_EQ(thatch->footprint(), nullptr);
}

TEST_F(WorldModelFixture, OverridesApplyOnlyWhatTheySet)
{
    const auto model = build(ShapeBuilder().box({-5, 0, -5}, {5, 100, 5}, kLeaf));
    KRObjectOverride nothing;
    nothing.applyTo(*model);
    EXPECT_FALSE(model->hidden);
    EXPECT_EQ(model->maxRenderDistance, -1.0f);
    EXPECT_EQ(model->swayOverride, -1);

    KRObjectOverride all;
    all.hidden = true;
    all.maxRenderDistance = 12.0f;
    all.sway = 0;
    all.rig = 1;
    testing::internal::CaptureStdout();
    all.applyTo(*model);
    const std::string lines = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(model->hidden);
    EXPECT_EQ(model->maxRenderDistance, 12.0f);
    EXPECT_EQ(model->swayOverride, 0);
    EXPECT_EQ(model->getGeometry()->windInfluence, 0.0f);
    EXPECT_TRUE(model->rigEnabled);
    EXPECT_EQ(lines, "[WorldModel] sway forced OFF by map sidecar\n"
                     "[WorldModel] rig requested but the model has no parts table to rig\n");
}

TEST_F(WorldModelFixture, CoverageCountsOpaqueTexelsUnderTheFaces)
{
    ShapeBuilder shape;
    shape.box({0, 0, 0}, {10, 10, 10});
    KRWorldModel::MeshSource source = shape.source();
    // One face covering the skin's top-left 64 × 64 texels; half of its rows are painted.
    for (CarFace& face : source.faces) {
        face.tu[0] = 0, face.tv[0] = 0, face.tu[1] = 64, face.tv[1] = 0, face.tu[2] = 0, face.tv[2] = 64;
    }
    source.skin.assign(256 * 256, 0);
    for (int row = 0; row < 256; row += 2) {
        std::fill_n(source.skin.begin() + row * 256, 256, 0x7C00);
    }
    KRWorldModel model{KRWorldModel::ObjectInfo{}};
    model.buildFromMesh(source);
    EXPECT_NEAR(model.opaqueCoverage, 0.5f, 0.02f);
    EXPECT_NEAR(model.skinOpaqueShare, 0.5f, 0.01f);
}

TEST_F(WorldModelFixture, ARecordWithoutVerticesOrFacesCannotBuild)
{
    KRWorldModel model{KRWorldModel::ObjectInfo{}};
    KRWorldModel::MeshSource empty;
    EXPECT_THROW(model.buildFromMesh(empty), std::out_of_range);
}

LegacyRscModelWriter waving()
{
    LegacyRscModelWriter writer = LegacyRscModelWriter::block({4, 4, 4}, 0x7C00);
    std::vector<std::int16_t> frame(8 * 3, 0);
    return writer.animation(10, {frame, frame});
}

std::vector<std::string> cacheKeysOf(const std::string& modelKey)
{
    std::lock_guard lock(KRGeometry::s_animation_cache_mutex);
    std::vector<std::string> keys;
    for (const auto& [key, texture] : KRGeometry::s_animation_cache) {
        if (key.rfind(modelKey + "::", 0) == 0) {
            keys.push_back(key);
        }
    }
    return keys;
}

TEST_F(WorldModelFixture, ModelsOfOneClipCacheApartAndForgetTheirTexturesWhenGone)
{
    std::vector<std::string> firstMapKeys;
    {
        auto first = read(waving());
        auto second = read(waving());
        ASSERT_TRUE(first->isAnimated());
        EXPECT_NE(first->modelKey(), second->modelKey());
        EXPECT_EQ(first->getGeometry()->modelKey, first->modelKey());
        for (KRWorldModel* model : {first.get(), second.get()}) {
            model->updateAnimation(1.0, glm::vec3(0.0f));
            EXPECT_EQ(cacheKeysOf(model->modelKey()), std::vector<std::string>{model->modelKey() + "::OBJECT_ANIMATION"});
            firstMapKeys.push_back(model->modelKey());
        }
    }
    // The next map's models, possibly at the same addresses, start from an empty cache.
    auto next = read(waving());
    next->updateAnimation(2.0, glm::vec3(0.0f));
    for (const std::string& key : firstMapKeys) {
        EXPECT_THAT(cacheKeysOf(key), testing::IsEmpty()) << key;
        EXPECT_NE(key, next->modelKey());
    }
    EXPECT_EQ(cacheKeysOf(next->modelKey()).size(), 1u);
}

} // namespace
