// The map's object grid turned into world-object instances: counts per model, missing models,
// the height each object stands at (map object height, footprint ground, water surface, editor
// placement) and its yaw.
#include "TerrainMapFixture.h"

#include "support/ModelDeviceScope.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/KRWorldObjectPlacement.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include <regex>
#include <string>

namespace {

using krtest::LegacyMapWriter;
using krtest::LegacyRscModelWriter;
using krtest::LegacyRscWriter;
using HeightMode = KRTerrainModificationSystem::ObjectHeightMode;

constexpr float kHeightUnit = 4.0f;   // world units per height unit on a Small map
constexpr std::uint16_t kRotation3 = 3 << 2;

enum Model { kPlain, kOnFootprint, kFloating, kModelCount };

struct PlacementTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    krtest::ModelDeviceScope models;

    PlacementTest()
    {
        LegacyRscWriter rsc(0);
        rsc.texture(1)
            .model(LegacyRscModelWriter::block({32, 32, 32}, 1))
            .model(LegacyRscModelWriter::block({32, 32, 32}, 1).info(7, KRWorldObjectPlacement::kStandsOnFootprint))
            .model(LegacyRscModelWriter::block({32, 32, 32}, 1).info(7, KRWorldObjectPlacement::kFloatsOnWater))
            .water(0, 30, 0.5f, 0);
        testing::internal::CaptureStdout();
        fixture.loadResources(rsc);
        testing::internal::GetCapturedStdout();
    }

    KRWorldModel& model(int index) { return *fixture.resources->getWorldModel(index); }

    static int countLines(const std::string& log, const std::string& pattern)
    {
        const std::regex line(pattern);
        return static_cast<int>(std::distance(std::sregex_iterator(log.begin(), log.end(), line), std::sregex_iterator()));
    }
};

TEST_F(PlacementTest, EveryModelGetsOneInstancePerGridCellNamingItAndMissingModelsAreReported)
{
    LegacyMapWriter writer(KRMapType::Small);
    writer.object(1, 1, kPlain).object(9, 4, kPlain).object(200, 250, kPlain).object(3, 3, kFloating);
    writer.object(5, 5, 7).object(6, 5, 7).object(7, 5, 40).landing(8, 8);
    auto map = fixture.load(writer);
    KRWorldObjectPlacement placement(map, fixture.resources);

    testing::internal::CaptureStdout();
    placement.preloadObjectMap();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(countLines(log, "Invalid object referenced: 7 not found in RSC\n"), 2);
    EXPECT_EQ(countLines(log, "Invalid object referenced: 40 not found in RSC\n"), 1);
    EXPECT_EQ(countLines(log, "Invalid object referenced"), 3) << "a spawn point is no object";
    EXPECT_EQ(model(kPlain).getPlacementCount(), 3u);
    EXPECT_EQ(model(kOnFootprint).getPlacementCount(), 0u);
    EXPECT_EQ(model(kFloating).getPlacementCount(), 1u);
    EXPECT_TRUE(model(kPlain).hasCells());
    EXPECT_EQ(log.rfind("Precalculating world object transforms\n", 0), 0u);

    testing::internal::CaptureStdout();
    KRWorldObjectPlacement(map, fixture.resources).preloadObjectMap();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(model(kPlain).getPlacementCount(), 3u) << "a second renderer on the same resource file starts afresh";

    map->clearObjectAt(9, 4);
    map->setObjectAt(10, 10, kOnFootprint);
    map->setObjectAt(11, 10, kOnFootprint);
    testing::internal::CaptureStdout();
    placement.rebuildObjects();
    log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "[TerrainRenderer] Rebuilding object instances...\n[TerrainRenderer] Object rebuild complete.\n");
    const std::size_t expected[kModelCount] = {2, 2, 1};
    for (int index = 0; index < kModelCount; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(model(index).getPlacementCount(), expected[index]);
        std::size_t inCells = 0;
        for (const auto& cell : model(index).instanceCells()) inCells += cell.count;
        EXPECT_EQ(inCells, expected[index]);
    }
}

TEST_F(PlacementTest, ObjectsStandAtTheirHeightsAndYaws)
{
    auto map = fixture.load(LegacyMapWriter(KRMapType::Small)
                                .fillHeight(10)
                                .objectHeight(20, 20, 25)
                                .objectHeight(21, 20, 25)
                                .water(30, 30, 0)
                                .water(31, 30, 9)   // no such water body
                                .flags(20, 20, kRotation3));
    KRTerrainModificationSystem overlay;
    overlay.bind(map, 32);
    KRWorldObjectPlacement placement(map, fixture.resources);
    placement.setModificationSystem(&overlay);

    struct Edit {
        int object;   // −1 none
        int rotation;
        HeightMode mode;
        float offset;
    };
    struct Case {
        const char* name;
        Model model;
        int x, z;
        Edit edit;
        float height, yaw;
    };
    const float ground = 10 * kHeightUnit, waterLevel = 30 * kHeightUnit;
    const float pi = glm::pi<float>();
    const Case cases[] = {
        {"the map's object height, rotation 3", kPlain, 20, 20, {-1}, 25 * kHeightUnit, 3 * pi / 2},
        {"on the ground under the footprint", kOnFootprint, 21, 20, {-1}, ground, 0},
        {"floating on a dry cell", kFloating, 22, 20, {-1}, ground, 0},
        {"floating on water", kFloating, 30, 30, {-1}, waterLevel, 0},
        {"floating on an unknown water body", kFloating, 31, 30, {-1}, ground, 0},
        {"editor: custom offset over any flags", kFloating, 30, 30, {kFloating, 1, HeightMode::Custom, 2.5f},
         ground + 2.5f, pi / 2},
        {"editor: rotation replaces the flags", kPlain, 20, 20, {kPlain, 2, HeightMode::GroundLevel, 9.0f}, ground, pi},
        {"editor: water level on water", kPlain, 30, 30, {kPlain, 0, HeightMode::WaterLevel, 0}, waterLevel, 0},
        {"editor: water level on land", kPlain, 21, 20, {kPlain, 3, HeightMode::WaterLevel, 0}, ground, 3 * pi / 2},
        {"editor: removal keeps the map's placement", kPlain, 20, 20, {-2, 1, HeightMode::Custom, 5}, 25 * kHeightUnit,
         3 * pi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overlay.objectModifications.clear();
        map->setObjectAt(c.x, c.z, static_cast<std::uint16_t>(c.model));
        if (c.edit.object != -1) {
            testing::internal::CaptureStdout();
            overlay.placeObject(c.x, c.z, c.edit.object == -2 ? -1 : c.edit.object, c.edit.rotation, c.edit.mode,
                                c.edit.offset);
            testing::internal::GetCapturedStdout();
            map->setObjectAt(c.x, c.z, static_cast<std::uint16_t>(c.model));
        }
        const auto got = placement.placementAt(c.x, c.z, model(c.model));
        EXPECT_FLOAT_EQ(got.height, c.height);
        EXPECT_FLOAT_EQ(got.yaw, c.yaw);
    }
}

TEST_F(PlacementTest, TheTransformPutsTheModelAtItsAnchorInWorldUnits)
{
    auto map = fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(10).object(20, 20, kPlain).flags(20, 20, kRotation3));
    KRWorldObjectPlacement placement(map, fixture.resources);
    testing::internal::CaptureStdout();
    placement.preloadObjectMap();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(model(kPlain).getTransforms().size(), 1u);
    const Transform& placed = model(kPlain).getTransforms()[0];
    const glm::vec3 anchor = map->getObjectAnchor(20, 20);
    EXPECT_EQ(placed.position, glm::vec3(anchor.x, map->getObjectHeightAt(20 + 20 * krtest::kTerrainSide), anchor.z));
    EXPECT_EQ(placed.scale, glm::vec3(1.0f / 16.0f));
    EXPECT_EQ(placed.rotation, glm::vec3(0.0f, 4.712389f, 0.0f));
    // Rotation 3 turns the model's +x axis onto world +z.
    const glm::vec4 axis = placed.getModelMatrix() * glm::vec4(16.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(axis.x, 0.0f, 1e-5f);
    EXPECT_NEAR(axis.z, 1.0f, 1e-5f);
}

TEST_F(PlacementTest, OnAFirstGameMapAFloatingObjectStandsAtTheCellsWaterHeight)
{
    const std::string bytes = LegacyMapWriter(1).fillHeight(60).flags(40, 40, 0x80).waterLevel(40, 40, 90).object(40, 40, kFloating).bytes();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    testing::internal::CaptureStdout();
    auto map = std::make_shared<V2MapFile>(KRMapType::V1, std::span<const std::uint8_t>(data, bytes.size()), "V1.MAP",
                                           fixture.resources, false);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(map->hasWaterAt(40, 40));
    KRWorldObjectPlacement placement(map, fixture.resources);

    const float water = map->getWaterHeightAt(40, 40);
    const float ground = map->getObjectHeightForFootprint(40, 40, model(kFloating).baseRadius / 16.0f);
    ASSERT_NE(water, ground);
    EXPECT_FLOAT_EQ(placement.placementAt(40, 40, model(kFloating)).height, water);
}

} // namespace
