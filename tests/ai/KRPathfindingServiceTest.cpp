// The path-finding service: where its navigation data comes from, how it spends its ray budget
// on requests, its route cache, and its vision rays on the fixture maps.
#include "NavFixtureMaps.h"
#include "ai/KRNavData.h"
#include "ai/KRPathfindingService.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using krtest::NavTerrain;
using testing::HasSubstr;
using Service = KRPathfindingService;

constexpr float kServicePi = 3.14159265358979f;

struct ServiceFixture {
    krtest::NavFixtureMap fixture;
    std::unique_ptr<Service> service;
    std::string log;
};

ServiceFixture makeService(NavTerrain terrain, const std::string& navDataPath = {})
{
    ServiceFixture made;
    made.fixture = krtest::makeNavFixtureMap(terrain);
    testing::internal::CaptureStdout();
    made.service = std::make_unique<Service>(made.fixture.map, made.fixture.rsc, nullptr, navDataPath);
    made.log = testing::internal::GetCapturedStdout();
    return made;
}

std::string destroyedLog(ServiceFixture& made)
{
    testing::internal::CaptureStdout();
    made.service.reset();
    return testing::internal::GetCapturedStdout();
}

// A world position at the centre of a tile.
glm::vec3 tileCentre(float x, float z)
{
    return {x * 16.0f + 8.0f, 0.0f, z * 16.0f + 8.0f};
}

Service::PathRequest request(const glm::vec3& start, const glm::vec3& goal, bool wideTurns = false)
{
    Service::PathRequest made;
    made.start = start;
    made.goal = goal;
    made.maxRayDistance = 100.0f;
    made.bodySize = 2.0f;
    made.objectIgnoreSize = 8.0f;
    made.preferWideTurns = wideTurns;
    return made;
}

TEST(PathfindingService, NavigationDataComesFromASoundFileOfTheMapsSizeElseIsGenerated)
{
    krtest::TempDirectory folder;
    {
        const krtest::NavFixtureMap lake = krtest::makeNavFixtureMap(NavTerrain::Lake);
        KRNavData baked;
        KRNavData small = krtest::navPipelineGrid(krtest::randomNavRows(3, 40));
        testing::internal::CaptureStdout();
        baked.generate(lake.map, lake.rsc, 2, 35.0f, true, 4.0f);
        baked.computeZigzagClearanceField();
        baked.save((folder / "baked.navdata").string());
        small.save((folder / "stale.navdata").string());
        testing::internal::GetCapturedStdout();
        krtest::writeFile(folder / "short.navdata", krtest::readFile(folder / "baked.navdata").substr(0, 5000));
    }
    struct SourceCase {
        std::string file;
        bool generated;
        const char* line;
    };
    const SourceCase cases[] = {
        {"baked.navdata", false,
         "[PathfindingService] Loaded pre-baked navdata from {} (comprehensive: zigzag=1 allpairs=0 reachability=0)\n"},
        {"stale.navdata", true, "[PathfindingService] Refused navdata {}: it is 40x40, the map is 256x256\n"},
        {"short.navdata", true, "cut short or out of bounds"},
        {"missing.navdata", true, "[NavData] Failed to open: {}\n"},
        {"", true, "[LandingClearance] 0 landings, keep-out 40 tiles covers 0% of the map: off\n"},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = c.file.empty() ? std::string() : (folder / c.file).string();
        ServiceFixture made = makeService(NavTerrain::Lake, path);
        std::string line = c.line;
        if (const auto at = line.find("{}"); at != std::string::npos) {
            line.replace(at, 2, path);
        }
        EXPECT_THAT(made.log, HasSubstr(line));
        const char* generating = "[PathfindingService] Generating navigation data...\n";
        EXPECT_EQ(made.log.find(generating) != std::string::npos, c.generated);
        EXPECT_THAT(made.log, HasSubstr("[PathfindingService] Initialized with 16 raycasts/frame budget\n"));
        ASSERT_NE(made.service->navData(), nullptr);
        EXPECT_TRUE(made.service->navData()->hasWater(70, 70));
    }
}

TEST(PathfindingService, LandingClearanceIsBuiltFromTheMapsLandings)
{
    krtest::NavFixtureMap fixture = krtest::makeNavFixtureMap(NavTerrain::Flat);
    fixture.map->landings = {{128.0f, 128.0f}};
    testing::internal::CaptureStdout();
    const Service service(fixture.map, fixture.rsc, nullptr, "");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("[LandingClearance] 1 landings, keep-out 40 tiles covers 7% of the map: on\n"));
    ASSERT_NE(service.landingClearance(), nullptr);
    EXPECT_EQ(service.landingClearance()->tilesToNearest(158.5f, 128.5f), 30.0f);
}

// Where every ray of the steep band's middle is blocked at its first sample.
glm::vec3 insideSteepBand(int row)
{
    return tileCentre(120, static_cast<float>(row));
}

TEST(PathfindingService, RequestEdgeCases)
{
    ServiceFixture slope = makeService(NavTerrain::Slope);
    ServiceFixture wall = makeService(NavTerrain::ObjectWall);
    Service& steep = *slope.service;
    Service& walled = *wall.service;

    {
        SCOPED_TRACE("a goal under one unit away is complete at once, then the straight ray makes it a direction");
        const glm::vec3 start = tileCentre(20, 20);
        const std::uint64_t id = steep.requestPath(request(start, start + glm::vec3(0.5f, 0, 0.3f)));
        const Service::PathResult first = steep.getPathResult(id);
        EXPECT_EQ(first.status, Service::Complete);
        EXPECT_EQ(first.target, start + glm::vec3(0.5f, 0, 0.3f));
        EXPECT_EQ(first.heading, 0.0f);
        steep.update(0.1, 0.033f);
        EXPECT_EQ(steep.getPathResult(id).status, Service::Direction);
        EXPECT_EQ(steep.getPathResult(id).raysCast, 1);
        steep.cancelRequest(id);
    }
    {
        SCOPED_TRACE("the 33rd open request is refused until one is cancelled");
        std::vector<std::uint64_t> ids;
        for (int i = 0; i < 32; ++i) {
            ids.push_back(steep.requestPath(request(tileCentre(10, 10), tileCentre(20, static_cast<float>(i)))));
        }
        EXPECT_EQ(ids.front(), 2u) << "identifiers count on from 1";
        EXPECT_EQ(steep.requestPath(request(tileCentre(10, 10), tileCentre(30, 30))), 0u);
        steep.cancelRequest(ids[5]);
        EXPECT_NE(steep.requestPath(request(tileCentre(10, 10), tileCentre(30, 30))), 0u);
        for (std::uint64_t id = 1; id < 100; ++id) {
            steep.cancelRequest(id);
        }
        EXPECT_EQ(steep.getPathResult(ids[0]).status, Service::Nothing);
    }
    {
        SCOPED_TRACE("ray budgets: 5 open requests get 3 rays a frame, 6 get 2, 20 still get 1");
        for (const auto& [open, rays] : {std::pair{5, 3}, std::pair{6, 2}, std::pair{20, 1}}) {
            std::vector<std::uint64_t> ids;
            for (int i = 0; i < open; ++i) {
                ids.push_back(steep.requestPath(request(insideSteepBand(10 + 3 * i), tileCentre(200, 10.0f + 3 * i))));
            }
            steep.update(1.0, 0.033f);
            for (const std::uint64_t id : ids) {
                EXPECT_EQ(steep.getPathResult(id).raysCast, rays) << open << " open";
                steep.cancelRequest(id);
            }
        }
    }
    {
        SCOPED_TRACE("alternatives within 15 degrees of a tried heading are never cast twice, across frames too");
        const std::uint64_t id = steep.requestPath(request(insideSteepBand(200), tileCentre(200, 200)));
        for (int frame = 0; frame < 12; ++frame) {
            steep.update(2.0 + frame * 0.033, 0.033f);
        }
        const Service::PathResult result = steep.getPathResult(id);
        EXPECT_EQ(result.raysCast, 16) << "the straight ray and each of the 15 alternatives once";
        EXPECT_FALSE(result.hasBestDirection);
        EXPECT_EQ(result.status, Service::Estimate);
        EXPECT_EQ(result.message, "Direct path blocked at 0.000000 units");
        steep.cancelRequest(id);
    }
    {
        SCOPED_TRACE("a finished request is cached; a request near it is answered at once without a ray");
        const glm::vec3 south = tileCentre(100, 125), north = tileCentre(100, 133);
        const std::uint64_t first = walled.requestPath(request(south, north, true));
        walled.update(1.0, 0.033f);
        const Service::PathResult answered = walled.getPathResult(first);
        EXPECT_TRUE(answered.hasBestDirection);
        EXPECT_EQ(answered.raysCast, 4);
        EXPECT_THAT(answered.message, HasSubstr("Found clear alternate at"));
        ASSERT_NE(walled.findCachedRoute(south + glm::vec3(20, 0, 0), north), nullptr);
        int told = 0;
        Service::PathRequest near = request(south + glm::vec3(20, 0, 0), north + glm::vec3(0, 0, -10), true);
        near.callback = [&told](const Service::PathResult& result) { told += result.raysCast; };
        const std::uint64_t second = walled.requestPath(near);
        EXPECT_EQ(walled.getPathResult(second).raysCast, 4) << "the cached answer, no ray of its own";
        EXPECT_EQ(walled.getPathResult(second).message, answered.message);
        EXPECT_EQ(told, 4);
        walled.cancelRequest(first);
        walled.cancelRequest(second);

        SCOPED_TRACE("an entry 5.5 s old is not used, and is gone after the next cleaning");
        walled.update(5.9, 0.033f);    // cleans; the entry is 4.9 s old and stays
        walled.update(6.5, 0.033f);    // no cleaning within a second of the last
        EXPECT_EQ(walled.findCachedRoute(south, north), nullptr);
        const std::uint64_t late = walled.requestPath(request(south, north, true));
        EXPECT_EQ(walled.getPathResult(late).status, Service::Estimate);
        walled.cancelRequest(late);
        walled.update(7.0, 0.033f);
        EXPECT_THAT(destroyedLog(wall), HasSubstr("0 active requests, 0 cached routes\n"));
    }
    {
        SCOPED_TRACE("the escape heading is the reverse of the heading when every ray is blocked at once");
        EXPECT_NEAR(steep.findBestEscapeHeading(insideSteepBand(50), 1.0f, 100.0f, 20.0f), 1.0f + kServicePi, 1e-5f);
        EXPECT_NEAR(steep.findBestEscapeHeading(insideSteepBand(50), 4.0f, 100.0f, 20.0f), 4.0f + kServicePi - 2 * kServicePi, 1e-5f);
    }
}

TEST(PathfindingService, MoreThan256CachedRoutesShrinkToTheNewest128)
{
    ServiceFixture wall = makeService(NavTerrain::ObjectWall);
    Service& service = *wall.service;
    std::vector<std::pair<glm::vec3, glm::vec3>> routes;
    for (int column = 22; column <= 190 && routes.size() < 257; column += 3) {
        for (int row = 132; row <= 140 && routes.size() < 257; row += 2) {
            routes.emplace_back(tileCentre(static_cast<float>(column), 125), tileCentre(static_cast<float>(column), row));
        }
    }
    ASSERT_EQ(routes.size(), 257u);
    for (std::size_t i = 0; i < routes.size(); ++i) {
        const std::uint64_t id = service.requestPath(request(routes[i].first, routes[i].second, true));
        service.update(0.001 * static_cast<double>(i + 1), 0.033f);
        ASSERT_TRUE(service.getPathResult(id).hasBestDirection) << i;
        service.cancelRequest(id);
    }
    EXPECT_EQ(service.findCachedRoute(routes.front().first, routes.front().second), nullptr);
    EXPECT_EQ(service.findCachedRoute(routes[128].first, routes[128].second), nullptr);
    EXPECT_NE(service.findCachedRoute(routes[129].first, routes[129].second), nullptr);
    EXPECT_NE(service.findCachedRoute(routes.back().first, routes.back().second), nullptr);
    EXPECT_THAT(destroyedLog(wall), HasSubstr("0 active requests, 128 cached routes\n"));
}

TEST(PathfindingService, VisionRaysSamplesAndTiles)
{
    ServiceFixture flat = makeService(NavTerrain::Flat);
    ServiceFixture wall = makeService(NavTerrain::ObjectWall);
    const glm::vec3 north{0, 0, 1};
    // The wall's first row starts at z = 2048; 5 units short of it the second sample is inside.
    const glm::vec3 nearWall{100 * 16 + 8, 0, 2043};
    struct RayCase {
        const char* what;
        Service* service;
        glm::vec3 origin;
        float maxDistance, bodySize;
        bool clear;
        float distance;
        std::int32_t reason;
    };
    const RayCase cases[] = {
        {"7 units test one sample only", wall.service.get(), nearWall, 7.0f, 0.0f, true, 7.0f, Service::NotBlocked},
        {"8 units test the second", wall.service.get(), nearWall, 8.0f, 0.0f, false, 4.0f, Service::ObjectTile},
        {"a body at its ignore size passes object tiles", wall.service.get(), nearWall, 40.0f, 8.0f, true, 40.0f,
         Service::NotBlocked},
        {"1,000 units are cut to 100 samples", wall.service.get(), nearWall - glm::vec3(0, 0, 401), 1000.0f, 0.0f,
         true, 1000.0f, Service::NotBlocked},
        {"the 100th sample reaches the wall", wall.service.get(), nearWall - glm::vec3(0, 0, 393), 1000.0f, 0.0f,
         false, 396.0f, Service::ObjectTile},
        {"the map edge blocks", flat.service.get(), {8, 0, 4088}, 100.0f, 0.0f, false, 4.0f, Service::Terrain},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Service::VisionResult ray = c.service->castVisionRay(c.origin, north, c.maxDistance, 20.0f, c.bodySize, 8.0f);
        EXPECT_EQ(ray.clear, c.clear);
        EXPECT_EQ(ray.distance, c.distance);
        EXPECT_EQ(ray.blockReason, c.reason);
    }

    // Tiles truncate toward zero: x in (−16, 0) is tile 0.
    const Service& service = *flat.service;
    EXPECT_TRUE(service.isPositionValid({-15.9f, 0, 10}, 1.0f, true, 8.0f));
    EXPECT_FALSE(service.isPositionValid({-16.0f, 0, 10}, 1.0f, true, 8.0f));
    EXPECT_FALSE(service.isPositionValid({10, 0, 4096.0f}, 1.0f, true, 8.0f));
    const Service& walled = *wall.service;
    // An object tile is not walkable, whatever the body's size; only rays let large bodies pass.
    EXPECT_FALSE(walled.isPositionValid(tileCentre(100, 128), 2.0f, false, 8.0f));
    EXPECT_FALSE(walled.isPositionValid(tileCentre(100, 128), 8.0f, false, 8.0f));
    EXPECT_TRUE(walled.isPositionValid(tileCentre(100, 126), 2.0f, false, 8.0f));
    EXPECT_TRUE(walled.shouldIgnoreStaticObjectTileBlocking(8.0f, 8.0f));

    // Headings are atan2(dx, dz): toward +x is a quarter turn.
    const std::uint64_t id = flat.service->requestPath(request(tileCentre(10, 10), tileCentre(20, 10)));
    EXPECT_NEAR(flat.service->getPathResult(id).heading, kServicePi / 2, 1e-6f);
    EXPECT_EQ(flat.service->getPathResult(id).message, "Quick estimate toward target");
    EXPECT_EQ(flat.service->getPathResult(id).target, tileCentre(10, 10) + glm::vec3(32, 0, 0));
}

TEST(PathfindingService, ARiseOfMoreThanTwentyUnitsStopsTheStraightRay)
{
    ServiceFixture flat = makeService(NavTerrain::Flat);
    V2MapFile& map = *flat.fixture.map;
    for (int y = 0; y < 256; ++y) {
        for (int x = 60; x < 256; ++x) {
            map.setRawHeightAt(x + y * 256, static_cast<std::uint8_t>(std::min(x - 60, 200)));
        }
    }
    const glm::vec3 start = tileCentre(50, 100);
    const Service::VisionResult ray = flat.service->castVisionRay(start, {1, 0, 0}, 400.0f, 20.0f, 0.0f, 8.0f);
    ASSERT_FALSE(ray.clear);
    EXPECT_EQ(ray.blockReason, Service::Terrain);
    EXPECT_GT(map.getHeightAtWorldPosition(ray.hitPoint), map.getHeightAtWorldPosition(start) + 20.0f);
    const glm::vec3 lastClear = start + glm::vec3(ray.distance, 0, 0);
    EXPECT_LE(map.getHeightAtWorldPosition(lastClear), map.getHeightAtWorldPosition(start) + 20.0f);
    EXPECT_EQ(ray.hitPoint.x - lastClear.x, 4.0f);
}

TEST(PathfindingService, VisionConeCountsBlockedRaysAndPicksTheLongest)
{
    ServiceFixture wall = makeService(NavTerrain::ObjectWall);
    const glm::vec3 south = tileCentre(100, 124);
    // Facing the wall (+z) 60 units away: all five rays stop at it; facing along it, none do.
    const Service::VisionConeResult facing = wall.service->checkVisionCone(south, 0.0f, kServicePi / 6, 100.0f, 20.0f, 0.0f);
    EXPECT_EQ(facing.blockedRays, 5);
    EXPECT_TRUE(facing.anyBlocked);
    EXPECT_LT(facing.maxClear, 100.0f);
    EXPECT_GT(facing.bestHeading, 0.0f) << "a side ray reaches further than the middle one";
    const Service::VisionConeResult along = wall.service->checkVisionCone(south, kServicePi / 2, kServicePi / 6, 100.0f, 20.0f, 2.0f);
    EXPECT_EQ(along.blockedRays, 0);
    EXPECT_EQ(along.minClear, 100.0f);
    EXPECT_EQ(along.averageClear, 100.0f);
    EXPECT_NEAR(along.bestHeading, kServicePi / 2, 1e-6f);
}

// Walks a ray's samples the way a creature would walk them and says what it crossed, if anything.
std::string crossedHazard(const krtest::NavFixtureMap& fixture, const KRNavData& grid, const glm::vec3& start,
                          const glm::vec3& direction, float distance, float bodySize)
{
    const V2MapFile& map = *fixture.map;
    const float startGround = map.getHeightAtWorldPosition(start);
    float previous = startGround;
    for (int k = 1; k <= std::min(static_cast<int>(distance / 4.0f), 100); ++k) {
        const glm::vec3 p = start + direction * (4.0f * static_cast<float>(k));
        const int x = static_cast<int>(p.x / 16.0f), z = static_cast<int>(p.z / 16.0f);
        const float ground = map.getHeightAtWorldPosition(p);
        if (x < 0 || z < 0 || x >= 256 || z >= 256) {
            return "off the map";
        }
        if (map.getGroundAngleAt(x, z) > 35.0f) {
            return "a steep tile";
        }
        if (bodySize < 8.0f && grid.isObjectBlocked(x, z)) {
            return "an object tile";
        }
        if ((k >= 2 && std::abs(ground - previous) > 8.0f) || ground > startGround + 20.0f) {
            return "a step";
        }
        previous = ground;
    }
    return "";
}

TEST(PathfindingService, AnswersNeverLeadAcrossWhatTheirRaysMustRefuse)
{
    for (const NavTerrain terrain : {NavTerrain::Slope, NavTerrain::ObjectWall, NavTerrain::Lake, NavTerrain::Flat}) {
        SCOPED_TRACE(krtest::navTerrainName(terrain));
        ServiceFixture made = makeService(terrain);
        Service& service = *made.service;
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(16.0f, 4080.0f), offset(-300.0f, 300.0f);
        int checked = 0;
        for (int batch = 0; batch < 6; ++batch) {
            std::vector<std::pair<std::uint64_t, Service::PathRequest>> open;
            for (int i = 0; i < 16; ++i) {
                const glm::vec3 start{coordinate(random), 0, coordinate(random)};
                Service::PathRequest asked = request(start, start + glm::vec3(offset(random), 0, offset(random)), i % 2 == 0);
                asked.bodySize = i % 3 == 0 ? 10.0f : 2.0f;
                open.emplace_back(service.requestPath(asked), asked);
            }
            for (int frame = 0; frame < 6; ++frame) {
                service.update(batch * 10.0 + frame * 0.033, 0.033f);
            }
            for (const auto& [id, asked] : open) {
                const Service::PathResult result = service.getPathResult(id);
                service.cancelRequest(id);
                if (result.raysCast == 0) {
                    continue;   // answered from the cache
                }
                const glm::vec3 straight = glm::normalize(asked.goal - asked.start);
                if (result.directClear) {
                    EXPECT_EQ(crossedHazard(made.fixture, *service.navData(), asked.start, straight,
                                            result.directClearDistance, asked.bodySize), "");
                    ++checked;
                }
                if (result.message.rfind("Found clear alternate", 0) == 0) {
                    const glm::vec3 toTarget = result.target - asked.start;
                    const float length = std::hypot(toTarget.x, toTarget.z) / 0.8f;
                    EXPECT_EQ(crossedHazard(made.fixture, *service.navData(), asked.start,
                                            {std::sin(result.heading), 0, std::cos(result.heading)}, length,
                                            asked.bodySize), "");
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 10);
    }
}

} // namespace
