// The terrain modification overlay on a small map: height clamps, dirty chunks across chunk
// borders, heights at world positions, the ray march, object and spawn-point edits, writing the
// changes into the map and clearing them.
#include "TerrainMapFixture.h"

#include "world/KRTerrainModificationSystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using krtest::LegacyMapWriter;
using Chunks = std::set<KRTerrainModificationSystem::ChunkKey>;
using HeightMode = KRTerrainModificationSystem::ObjectHeightMode;

constexpr float kScale = 4.0f;   // world units per height unit on a Small map

struct OverlayTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    KRTerrainModificationSystem overlay;

    std::shared_ptr<V2MapFile> bindTo(const LegacyMapWriter& writer)
    {
        auto map = fixture.load(writer);
        overlay.bind(map, 32);
        return map;
    }
};

TEST_F(OverlayTest, HeightEditsStayWithinTheDeltaAndByteRanges)
{
    struct Case {
        const char* name;
        std::uint8_t original;
        bool set;                   // setHeight with each value, else modifyHeight with each step
        std::vector<int> values;
        int delta, height;
        bool modified;
    };
    const Case cases[] = {
        {"raise stops at 255", 250, false, {20}, 5, 255, true},
        {"lower stops at 0", 10, false, {-50}, -10, 0, true},
        {"sum clamps to +127", 100, false, {100, 100, 100}, 127, 227, true},
        {"set beyond +127 lands on the limit", 10, true, {250}, 127, 137, true},
        {"set beyond -128 lands on the limit", 200, true, {0}, -128, 72, true},
        {"set back to the original", 40, true, {90, 40}, 0, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bindTo(LegacyMapWriter(KRMapType::Small).height(5, 6, c.original));
        overlay.heightModifications.clear();
        for (int value : c.values) {
            EXPECT_TRUE(c.set ? overlay.setHeight(5, 6, static_cast<std::uint8_t>(value))
                              : overlay.modifyHeight(5, 6, value));
        }
        const auto& entry = overlay.heightModifications.at(5 + 6 * krtest::kTerrainSide);
        EXPECT_EQ(entry.original, c.original);
        EXPECT_EQ(entry.delta, c.delta);
        EXPECT_EQ(overlay.getModifiedHeight(5, 6), c.height);
        EXPECT_EQ(overlay.getOriginalHeight(5, 6), c.original);
        EXPECT_EQ(overlay.isModified(5, 6), c.modified);
        EXPECT_TRUE(overlay.hasUnsavedChanges());
    }
}

TEST_F(OverlayTest, WithoutAMapOrOutsideItEditsAreIgnoredAndReadsAreZero)
{
    glm::vec3 hit{7.0f};
    EXPECT_FALSE(overlay.modifyHeight(1, 1, 5));
    EXPECT_FALSE(overlay.setHeight(1, 1, 5));
    EXPECT_EQ(overlay.getModifiedHeightAtWorld(24.0f, 24.0f), 0.0f);
    EXPECT_FALSE(overlay.raycastModifiedTerrain({8, 100, 8}, {8, -100, 8}, 1000.0f, hit));
    overlay.placeObject(1, 1, 3, 0, HeightMode::GroundLevel, 0.0f);
    overlay.modifyWater(1, 1, 2);
    EXPECT_TRUE(overlay.objectModifications.empty());
    EXPECT_TRUE(overlay.waterModifications.empty());

    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(30));
    for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {256, 0}, {0, 256}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << z);
        EXPECT_FALSE(overlay.modifyHeight(x, z, 5));
        EXPECT_FALSE(overlay.setHeight(x, z, 5));
        EXPECT_EQ(overlay.getModifiedHeight(x, z), 0);
        EXPECT_EQ(overlay.getOriginalHeightFromMap(x, z), 0);
        EXPECT_EQ(overlay.getObjectDelta(x, z), nullptr);
        overlay.modifyTexture(x, z, 1, 1, 1);
    }
    EXPECT_TRUE(overlay.heightModifications.empty());
    EXPECT_TRUE(overlay.textureModifications.empty());
    EXPECT_TRUE(overlay.consumeDirtyChunks().empty());
    EXPECT_FALSE(overlay.hasUnsavedChanges());
    EXPECT_EQ(overlay.getModifiedHeight(3, 3), 30) << "untouched cells read the map";
}

TEST_F(OverlayTest, HeightEditsMarkTheNeighbouringChunksOfCellsOnChunkBorders)
{
    struct Case {
        int x, z;
        Chunks expected;
    };
    const Case cases[] = {
        {2 * 32, 3 * 32, {{2, 3}, {1, 3}, {2, 2}, {1, 2}}},
        {31, 0, {{0, 0}, {1, 0}}},
        {0, 0, {{0, 0}}},
        {40, 40, {{1, 1}}},
        {32, 63, {{1, 1}, {0, 1}, {1, 2}, {0, 2}}},
        // The last cell names chunks one past the map; consumers skip them.
        {255, 255, {{7, 7}, {8, 7}, {7, 8}, {8, 8}}},
    };
    bindTo(LegacyMapWriter(KRMapType::Small));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        overlay.modifyHeight(c.x, c.z, 1);
        EXPECT_EQ(overlay.consumeDirtyChunks(), c.expected);
        EXPECT_TRUE(overlay.consumeDirtyChunks().empty()) << "a second take is empty";
    }
}

TEST_F(OverlayTest, TheListenerHearsEveryOwnChunkMarkButNoNeighbours)
{
    bindTo(LegacyMapWriter(KRMapType::Small));
    std::vector<KRTerrainModificationSystem::ChunkKey> heard;
    overlay.chunkDirtyListener = [&heard](int cx, int cz) { heard.emplace_back(cx, cz); };
    overlay.modifyHeight(64, 96, 1);
    overlay.modifyHeight(64, 96, 1);
    overlay.modifyTexture(40, 10, 3, -1, -1);
    overlay.markAdjacentChunksDirty(0, 0);
    const std::vector<KRTerrainModificationSystem::ChunkKey> expected{{2, 3}, {2, 3}, {1, 0}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(overlay.consumeDirtyChunks(), (Chunks{{1, 0}, {1, 2}, {1, 3}, {2, 2}, {2, 3}}))
        << "a texture edit marks its own chunk alone";
}

TEST_F(OverlayTest, HeightAtAWorldPositionInterpolatesTheModifiedCells)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(10).height(255, 255, 50));
    overlay.setHeight(3, 4, 30);
    overlay.setHeight(4, 4, 50);
    struct Case {
        const char* name;
        float x, z, height;
    };
    const Case cases[] = {
        {"at the cell's sample", 3 * 16 + 8, 4 * 16 + 8, 30 * kScale},
        {"halfway to the next column", 3 * 16 + 16, 4 * 16 + 8, 40 * kScale},
        {"halfway between rows", 3 * 16 + 8, 4 * 16 + 16, 20 * kScale},
        {"before the first sample", -50, -50, 10 * kScale},
        {"beyond the last row and column", 256 * 16 + 90, 256 * 16 + 90, 50 * kScale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(overlay.getModifiedHeightAtWorld(c.x, c.z), c.height);
    }
}

TEST_F(OverlayTest, RayMarchFindsTheModifiedGround)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(10));
    for (int x = 10; x < 20; ++x) overlay.setHeight(x, 10, 60);   // a wall across row 10
    struct Case {
        const char* name;
        glm::vec3 origin, target;
        float maxDistance;
        bool hits;
        glm::vec3 hit;
    };
    const float ground = 10 * kScale, wall = 60 * kScale;
    const Case cases[] = {
        {"straight down onto flat ground", {40, 200, 40}, {40, -200, 40}, 1000, true, {40, ground, 40}},
        {"into the raised wall", {14 * 16 + 8, 120, 8}, {14 * 16 + 8, 120, 400}, 1000, true, {0, wall, 0}},
        {"stopped short by the distance limit", {40, 200, 40}, {40, -200, 40}, 100, false, {}},
        {"level above everything", {8, 500, 8}, {3000, 500, 3000}, 10000, false, {}},
        {"shorter than the minimum", {40, 200, 40}, {40, 200.0005f, 40}, 1000, false, {}},
        // Starting under the ground: the first sample is reported as it is.
        {"from underground", {40, 0, 40}, {40, 0, 400}, 1000, true, {40, ground, 40 + 400.0f / 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glm::vec3 hit{-1.0f};
        EXPECT_EQ(overlay.raycastModifiedTerrain(c.origin, c.target, c.maxDistance, hit), c.hits);
        if (!c.hits) {
            EXPECT_EQ(hit, glm::vec3(-1.0f)) << "no hit leaves the output alone";
        } else if (c.hit.x != 0.0f) {
            EXPECT_NEAR(hit.x, c.hit.x, 0.01f);
            EXPECT_NEAR(hit.y, c.hit.y, 0.01f);
            EXPECT_NEAR(hit.z, c.hit.z, 0.5f);
        } else {
            EXPECT_NEAR(hit.z, 10 * 16, 16.0f) << "on the wall's slope";
            EXPECT_GT(hit.y, ground);
            EXPECT_NEAR(hit.y, overlay.getModifiedHeightAtWorld(hit.x, hit.z), 0.01f);
        }
    }
}

TEST_F(OverlayTest, ApplyingWritesHeightsAndOnlyTheChangedTextureFields)
{
    auto map = bindTo(LegacyMapWriter(KRMapType::Small).texture(2, 2, 4, 5).height(1, 1, 20));
    testing::internal::CaptureStdout();
    overlay.applyToMapData();
    overlay.modifyNowayFlag(9, 9, true);
    overlay.modifyWater(9, 9, 3);
    overlay.applyToMapData();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[TerrainMod] modifyNowayFlag: SET NOWAY at tile (9, 9), index=2313\n"), std::string::npos);
    EXPECT_EQ(log.find("[TerrainMod] No modifications to apply\n"), 0u);
    EXPECT_EQ(log.rfind("[TerrainMod] No modifications to apply\n"), log.size() - 39)
        << "flag and water changes alone leave nothing to apply";

    const int cell = 2 + 2 * krtest::kTerrainSide;
    const int direction = map->getTextureDirectionAt(cell);
    overlay.modifyTexture(2, 2, -1, 7, -1);
    overlay.modifyHeight(1, 1, 6);
    EXPECT_EQ(overlay.textureModifications.at(cell).textureA, -1);
    EXPECT_EQ(overlay.textureModifications.at(cell).direction, -1);
    testing::internal::CaptureStdout();
    overlay.applyToMapData();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[TerrainMod] Applied 1 height modifications to map data\n"
              "[TerrainMod] Applied 1 texture modifications to map data\n");
    EXPECT_EQ(map->getTextureIDAt(cell), 4);
    EXPECT_EQ(map->getSecondaryTextureIDAt(cell), 7);
    EXPECT_EQ(map->getTextureDirectionAt(cell), direction);
    EXPECT_EQ(map->getRawHeightAt(1 + krtest::kTerrainSide), 26);
}

TEST_F(OverlayTest, ClearDropsHeightsAndTexturesButKeepsFlagsObjectsAndWater)
{
    bindTo(LegacyMapWriter(KRMapType::Small));
    overlay.modifyHeight(32, 5, 3);
    overlay.modifyTexture(100, 100, 2, -1, 1);
    overlay.modifyNowayFlag(4, 4, true);
    overlay.modifyObject(5, 5, 2);
    overlay.placeObject(6, 6, 1, 2, HeightMode::Custom, 2.5f);
    overlay.modifyWater(7, 7, 1);
    overlay.consumeDirtyChunks();

    overlay.clear();
    EXPECT_EQ(overlay.consumeDirtyChunks(), (Chunks{{0, 0}, {1, 0}, {3, 3}}));
    EXPECT_TRUE(overlay.heightModifications.empty());
    EXPECT_TRUE(overlay.textureModifications.empty());
    EXPECT_EQ(overlay.flagModifications.size(), 2u);
    EXPECT_EQ(overlay.objectModifications.size(), 1u);
    EXPECT_EQ(overlay.waterModifications.size(), 1u);
    EXPECT_FALSE(overlay.hasUnsavedChanges());
    EXPECT_EQ(overlay.getModifiedHeight(32, 5), 0);
}

TEST_F(OverlayTest, ObjectEditsKeepTheSpawnPointListCurrent)
{
    struct Case {
        const char* name;
        bool place;          // placeObject, else modifyObject
        int x, z, object;    // object on the cell
        std::size_t landings;
    };
    // The fixture map holds spawn points at (3, 3) and (8, 8) and object 12 at (5, 5).
    const Case cases[] = {
        {"legacy edit adds a spawn point", false, 5, 5, KRTerrainModificationSystem::spawnPointObject, 3},
        {"legacy edit removes one", false, 3, 3, -1, 1},
        {"placement over a spawn point", true, 3, 3, 4, 1},
        {"placement removing a spawn point", true, 8, 8, -1, 1},
        {"placement of a spawn point", true, 5, 5, KRTerrainModificationSystem::spawnPointObject, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = bindTo(LegacyMapWriter(KRMapType::Small).landing(3, 3).landing(8, 8).object(5, 5, 12));
        ASSERT_EQ(map->landings.size(), 2u);
        if (c.place) {
            overlay.placeObject(c.x, c.z, c.object, 5, HeightMode::WaterLevel, 0.0f);
        } else {
            overlay.modifyObject(c.x, c.z, c.object);
        }
        EXPECT_EQ(map->landings.size(), c.landings);
        EXPECT_EQ(map->getObjectAt(c.x + c.z * krtest::kTerrainSide), c.object < 0 ? 65535 : c.object);
    }
}

TEST_F(OverlayTest, PlacementsRememberTheMapsObjectAndReplayOntoTheMap)
{
    auto map = bindTo(LegacyMapWriter(KRMapType::Small).object(5, 5, 12));
    testing::internal::CaptureStdout();
    overlay.placeObject(5, 5, -1, 1, HeightMode::GroundLevel, 0.0f);
    overlay.placeObject(6, 5, 3, 7, HeightMode::Custom, 2.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[TerrainMod] Placed object -1 at tile (5, 5) rotation=1 heightMode=0 heightOffset=0\n"
              "[TerrainMod] Placed object 3 at tile (6, 5) rotation=7 heightMode=2 heightOffset=2.5\n");
    const auto* removed = overlay.getObjectDelta(5, 5);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->objectIndex, -2);
    EXPECT_EQ(removed->originalIndex, 12);
    const auto* placed = overlay.getObjectDelta(6, 5);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->originalIndex, -1);
    EXPECT_EQ(placed->rotation, 3);
    EXPECT_EQ(placed->heightMode, HeightMode::Custom);
    EXPECT_EQ(overlay.getObjectDelta(7, 5), nullptr);

    map->setObjectAt(5, 5, 9);
    map->clearObjectAt(6, 5);
    testing::internal::CaptureStdout();
    overlay.applyObjectModifications();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[TerrainMod] Applied 2 object modifications to map data\n");
    EXPECT_EQ(map->getObjectAt(5 + 5 * krtest::kTerrainSide), 65535);
    EXPECT_EQ(map->getObjectAt(6 + 5 * krtest::kTerrainSide), 3);
}

} // namespace
