// Map tiles that solid static objects block for creatures, on a flat fixture map.
#include <gtest/gtest.h>

#include "legacy/assets/V2MapFile.h"
#include "world/StaticObjectFixture.h"

namespace static_object_blocked_tiles_test {

using krtest::StaticObjectFixture;

constexpr std::uint16_t kBlocked = 2;

class BlockedTiles : public testing::Test {
protected:
    BlockedTiles() { f.manager.initialize(map.get(), nullptr); }

    std::vector<glm::ivec2> blockedTiles() const
    {
        std::vector<glm::ivec2> tiles;
        for (int z = 0; z < map->getHeight(); ++z)
            for (int x = 0; x < map->getWidth(); ++x)
                if (map->getWalkableFlagsAt({float(x), float(z)}) == kBlocked) tiles.push_back({x, z});
        return tiles;
    }

    // Marks the tiles of the configured objects and returns the log.
    std::string mark(const std::vector<ConfigStaticObject>& objects)
    {
        f.manager.loadFromConfig(objects);
        testing::internal::CaptureStdout();
        f.manager.markAIBlockedTiles();
        return testing::internal::GetCapturedStdout();
    }

    StaticObjectFixture f;
    std::shared_ptr<V2MapFile> map = f.terrain.loadFlat();
};

TEST_F(BlockedTiles, AThickWallDownToTheGroundMarksItsTilesAndARoofHighUpDoesNot)
{
    // A wall 64 long, 32 high and 16 thick standing on the ground around tile (20, 20); a roof
    // 64 × 64 at 500 units over tile (40, 40).
    ConfigStaticObject wall = StaticObjectFixture::place(f.cube(), {20.5f, 16, 20.5f}, ConfigStaticObject::Solid);
    wall.scale = {4, 2, 1};
    ConfigStaticObject roof = StaticObjectFixture::place(f.cube(), {40.5f, 500, 40.5f}, ConfigStaticObject::Solid);
    roof.scale = {4, 0.1f, 4};
    const std::string log = mark({wall, roof});
    const std::vector<glm::ivec2> tiles = blockedTiles();
    ASSERT_FALSE(tiles.empty());
    for (const glm::ivec2& tile : tiles) {
        EXPECT_GE(tile.x, 18);
        EXPECT_LE(tile.x, 22);
        EXPECT_GE(tile.y, 19);
        EXPECT_LE(tile.y, 21);
    }
    EXPECT_EQ(map->getWalkableFlagsAt({20, 20}), kBlocked);
    EXPECT_NE(log.find("[StaticObjectManager] markAIBlockedTiles (mesh-based): tileLength=16 mapSize=256x256\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" blocks 0 tiles (checked "), std::string::npos) << "the roof still reports: " << log;
    EXPECT_NE(log.find("[StaticObjectManager] Marked " + std::to_string(tiles.size()) +
                       " tile(s) as blocked for AI pathfinding (mesh-based)\n"),
              std::string::npos)
        << log;
}

TEST_F(BlockedTiles, SmallFlatAndSwitchedOffGeometryMarksNothing)
{
    struct Case {
        const char* what;
        std::vector<glm::vec3> corners; // world units, around the centre of tile (10, 10)
        bool enabled, blocksAI;
        std::size_t tiles;
    };
    const Case cases[] = {
        {"area 90", {{0, 0, 0}, {40, 0, 0}, {0, 0, 4.5f}}, true, true, 0},
        {"40 long and 3 wide, area 60", {{0, 0, 0}, {40, 0, 0}, {0, 0, 3}}, true, true, 0},
        {"40 long and 6 wide, area 120", {{0, 0, 0}, {40, 0, 0}, {0, 0, 6}}, true, true, 3},
        {"a wall of no thickness", {{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}, true, true, 0},
        {"blocksAI without collision", {{0, 0, 0}, {40, 0, 0}, {0, 0, 6}}, false, true, 0},
        {"collision without blocksAI", {{0, 0, 0}, {40, 0, 0}, {0, 0, 6}}, true, false, 0},
    };
    int model = 0;
    for (const Case& c : cases) {
        StaticObjectFixture fresh;
        std::shared_ptr<V2MapFile> freshMap = fresh.terrain.loadFlat();
        fresh.manager.initialize(freshMap.get(), nullptr);
        std::vector<glm::vec3> modelCorners;
        for (const glm::vec3& p : c.corners) modelCorners.push_back(p / 16.0f);
        const std::string file = fresh.writeModel("triangle" + std::to_string(model++) + ".gltf", modelCorners, {0, 1, 2});
        ConfigStaticObject object = StaticObjectFixture::place(file, {10.5f, 0, 10.5f}, ConfigStaticObject::Solid);
        object.collisionEnabled = c.enabled;
        object.blocksAI = c.blocksAI;
        fresh.manager.loadFromConfig({object});
        testing::internal::CaptureStdout();
        fresh.manager.markAIBlockedTiles();
        const std::string log = testing::internal::GetCapturedStdout();
        std::size_t blocked = 0;
        for (int z = 0; z < 256; ++z)
            for (int x = 0; x < 256; ++x) blocked += freshMap->getWalkableFlagsAt({float(x), float(z)}) == kBlocked;
        EXPECT_EQ(blocked, c.tiles) << c.what;
        if (c.tiles == 0) {
            EXPECT_NE(log.find("[StaticObjectManager] No tiles marked for AI blocking (no collision+blocksAI objects?)\n"),
                      std::string::npos)
                << c.what << ": " << log;
        }
    }
}

TEST_F(BlockedTiles, WithoutAMapNothingIsMarked)
{
    StaticObjectFixture alone;
    testing::internal::CaptureStdout();
    alone.manager.markAIBlockedTiles();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[StaticObjectManager] Cannot mark AI blocked tiles - map not initialized\n");
}

} // namespace static_object_blocked_tiles_test
