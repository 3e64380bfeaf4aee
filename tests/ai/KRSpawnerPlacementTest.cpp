// Spawner placement rules: reading a spawner block (defaults, clamps, textures, and a mistyped key
// refusing the rule set), the chance roll, and the tile test on the 256 × 256 fixture maps.
#include "ai/KRPackManager.h"
#include "ai/KRSpawnerPlacement.h"
#include "legacy/assets/V2MapFile.h"

#include "NavFixtureMaps.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using krtest::NavTerrain;
using Exclusion = KRSpawnerPlacement::LandingExclusion;

KRSpawnerPlacement parsed(const nlohmann::json& block)
{
    std::string problem;
    const std::optional<KRSpawnerPlacement> rule = KRSpawnerPlacement::parse(block, problem);
    EXPECT_TRUE(rule.has_value()) << problem;
    EXPECT_TRUE(problem.empty()) << problem;
    return rule.value_or(KRSpawnerPlacement{});
}

bool safe(const KRSpawnerPlacement& rule, const krtest::NavFixtureMap& fixture, glm::vec2 tile, Exclusion exclusion = {})
{
    return rule.isTileSafe(tile, fixture.map, fixture.rsc, exclusion);
}

// Restores the standard random source when a test replaced it.
struct SeededPackRandom {
    explicit SeededPackRandom(double value) { KRPackManager::instance().setRandomSource([value] { return value; }); }
    ~SeededPackRandom() { KRPackManager::instance().setRandomSource(nullptr); }
};

TEST(SpawnerPlacement, ParsingDefaultsClampsAndTextures)
{
    const KRSpawnerPlacement defaults;
    for (const nlohmann::json& block : {nlohmann::json::object(), nlohmann::json(), nlohmann::json::array({1, 2}),
                                        nlohmann::json("land")}) {
        const KRSpawnerPlacement rule = parsed(block);
        EXPECT_EQ(rule.terrain, "land") << block;
        EXPECT_EQ(rule.minHeight, defaults.minHeight) << block;
        EXPECT_EQ(rule.maxDepth, defaults.maxDepth) << block;
        EXPECT_EQ(rule.coastRadius, 5) << block;
        EXPECT_TRUE(rule.respectDanger) << block;
        EXPECT_TRUE(rule.textures.empty()) << block;
        EXPECT_EQ(rule.chance, 1.0f) << block;
    }

    const KRSpawnerPlacement rule = parsed(nlohmann::json::parse(R"({
        "terrain": "coast", "minHeight": 2, "maxHeight": 40.5, "minDepth": 1, "maxDepth": 3.5,
        "coastRadius": 7.9, "respectDanger": false, "textures": [3, 4.0, "5", 7, 4294967295],
        "chance": 2.5, "minPlayerDistance": -4})"));
    EXPECT_EQ(rule.terrain, "coast");
    EXPECT_EQ(rule.minHeight, 2.0f);
    EXPECT_EQ(rule.maxHeight, 40.5f);
    EXPECT_EQ(rule.minDepth, 1.0f);
    EXPECT_EQ(rule.maxDepth, 3.5f);
    EXPECT_EQ(rule.coastRadius, 7);
    EXPECT_FALSE(rule.respectDanger);
    EXPECT_EQ(rule.textures, (std::vector<std::int32_t>{3, 7, 2147483647}))
        << "integers only; an unsigned id past the 32-bit range is held at its top";
    EXPECT_EQ(rule.chance, 1.0f);
    EXPECT_EQ(rule.minPlayerDistance, 0.0f);

    EXPECT_EQ(parsed({{"chance", -1}}).chance, 0.0f);
    EXPECT_TRUE(parsed({{"textures", "3"}}).textures.empty());
}

TEST(SpawnerPlacement, HostileNumbersAreHeldInRange)
{
    const KRSpawnerPlacement rule = parsed(nlohmann::json::parse(R"({
        "minHeight": -1e300, "maxHeight": 1e300, "maxDepth": 1e40, "coastRadius": 1e30,
        "minPlayerDistance": 1e300, "textures": [-9223372036854775807]})"));
    EXPECT_EQ(rule.minHeight, std::numeric_limits<float>::lowest());
    EXPECT_EQ(rule.maxHeight, std::numeric_limits<float>::max());
    EXPECT_EQ(rule.maxDepth, std::numeric_limits<float>::max());
    EXPECT_EQ(rule.coastRadius, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(rule.minPlayerDistance, std::numeric_limits<float>::max());
    EXPECT_EQ(rule.textures, (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min()}));
    EXPECT_EQ(parsed({{"coastRadius", -1e30}}).coastRadius, std::numeric_limits<std::int32_t>::min());

    // The widest coast search stays within the map rather than walking two billion columns.
    KRSpawnerPlacement coast = rule;
    coast.terrain = "coast";
    coast.textures.clear();
    const krtest::NavFixtureMap lake = krtest::makeNavFixtureMap(NavTerrain::Lake);
    EXPECT_TRUE(safe(coast, lake, {200.5f, 200.5f}));
}

TEST(SpawnerPlacement, EachMistypedKeyRefusesTheRuleSetNamingTheKey)
{
    const std::pair<const char*, nlohmann::json> mistakes[] = {
        {"terrain", 4},          {"minHeight", "low"},  {"maxHeight", true},       {"minDepth", nullptr},
        {"maxDepth", "deep"},    {"coastRadius", "5"},  {"respectDanger", 1},      {"chance", "half"},
        {"minPlayerDistance", nlohmann::json::array({40})},
    };
    for (const auto& [key, value] : mistakes) {
        nlohmann::json block = {{"terrain", "land"}, {"chance", 0.5}};
        block[key] = value;
        std::string problem;
        EXPECT_FALSE(KRSpawnerPlacement::parse(block, problem).has_value()) << key;
        EXPECT_NE(problem.find(std::string("\"") + key + "\""), std::string::npos) << problem;
        EXPECT_EQ(problem.rfind("[SpawnerPlacement] ", 0), 0u) << problem;
    }
}

TEST(SpawnerPlacement, ChanceRollsPerMilleFromThePackRandomSource)
{
    struct RollCase {
        float chance;
        double draw;
        bool goesAhead;
    };
    const RollCase cases[] = {
        {1.0f, 0.9999, true}, {0.0f, 0.0, false}, {0.5f, 0.4999, true}, {0.5f, 0.5, false},
        {0.5f, 0.5009, false}, {0.001f, 0.0009, true}, {0.001f, 0.001, false},
    };
    for (const RollCase& c : cases) {
        const SeededPackRandom seeded(c.draw);
        KRSpawnerPlacement rule;
        rule.chance = c.chance;
        EXPECT_EQ(rule.rollChance(), c.goesAhead) << c.chance << " against " << c.draw;
    }
}

TEST(SpawnerPlacement, PlayerDistance)
{
    KRSpawnerPlacement rule;
    EXPECT_TRUE(rule.isFarEnoughFromPlayer({0, 0}, {0, 0})) << "0 disables the test";
    rule.minPlayerDistance = 60.0f;
    EXPECT_TRUE(rule.isFarEnoughFromPlayer({36, 48}, {0, 0})) << "exactly 60 away";
    EXPECT_FALSE(rule.isFarEnoughFromPlayer({36, 47.9f}, {0, 0}));
}

TEST(SpawnerPlacement, LandTilesKeepOffWaterEdgesAndSlopes)
{
    const krtest::NavFixtureMap lake = krtest::makeNavFixtureMap(NavTerrain::Lake);
    const KRSpawnerPlacement land = parsed(nlohmann::json::object());
    struct TileCase {
        const char* what;
        glm::vec2 tile;
        bool accepted;
    };
    const TileCase cases[] = {
        {"five tiles from the lake", {55.5f, 80.5f}, true},
        {"four tiles from the lake", {56.5f, 80.5f}, false},
        {"in the lake", {80.5f, 80.5f}, false},
        {"first column", {0.5f, 180.5f}, false},
        {"second column", {1.9f, 180.5f}, false},
        {"third column", {2.0f, 180.5f}, true},
        {"last two rows", {180.5f, 254.5f}, false},
        {"third row from the end", {180.5f, 253.5f}, true},
        {"before the map", {-0.5f, 180.5f}, false},
        {"past the map", {256.0f, 180.5f}, false},
        {"not a number", {std::numeric_limits<float>::quiet_NaN(), 180.5f}, false},
    };
    for (const TileCase& c : cases) {
        EXPECT_EQ(safe(land, lake, c.tile), c.accepted) << c.what;
    }
    EXPECT_FALSE(land.isTileSafe({180.5f, 180.5f}, nullptr, lake.rsc, {})) << "no map";

    const krtest::NavFixtureMap slope = krtest::makeNavFixtureMap(NavTerrain::Slope);
    EXPECT_FALSE(safe(land, slope, {120.5f, 60.5f})) << "on the 40 degree slope";
    EXPECT_FALSE(safe(land, slope, {98.5f, 60.5f})) << "its foot is within the 5 × 5 block";
    EXPECT_TRUE(safe(land, slope, {97.5f, 60.5f}));
}

TEST(SpawnerPlacement, GroundAngleHeightAndFlagBounds)
{
    krtest::NavFixtureMap flat = krtest::makeNavFixtureMap(NavTerrain::Flat);
    V2MapFile& map = *flat.map;
    ASSERT_FALSE(map.groundAngles.empty());
    const KRSpawnerPlacement land;
    const glm::vec2 tile{150.5f, 150.5f};
    const int index = 150 + 150 * map.getWidth();

    map.groundAngles[index] = 25.0f;
    EXPECT_TRUE(safe(land, flat, tile)) << "25 degrees is allowed";
    map.groundAngles[index] = 25.01f;
    EXPECT_FALSE(safe(land, flat, tile));
    map.groundAngles[index] = 0.0f;
    map.groundAngles[index + 2] = 25.01f;
    EXPECT_FALSE(safe(land, flat, tile)) << "a steep tile two columns away is in the 5 × 5 block";
    map.groundAngles[index + 2] = 0.0f;

    const float height = map.getTerrainHeightAt(index);
    KRSpawnerPlacement window;
    window.minHeight = height;
    window.maxHeight = height;
    EXPECT_TRUE(safe(window, flat, tile)) << "bounds are inclusive";
    window.minHeight = height + 0.5f;
    EXPECT_FALSE(safe(window, flat, tile));

    map.setWalkableFlagsAt(tile, 1);
    EXPECT_TRUE(safe(land, flat, tile)) << "only the creature-blocked bit counts";
    map.setWalkableFlagsAt(tile, 2);
    EXPECT_FALSE(safe(land, flat, tile));
}

TEST(SpawnerPlacement, WaterCoastAndOtherTerrainClasses)
{
    const krtest::NavFixtureMap lake = krtest::makeNavFixtureMap(NavTerrain::Lake);
    const float depth = lake.map->getWaterDepth(80, 80, lake.rsc.get());
    const glm::vec2 wet{80.5f, 80.5f}, shore{57.5f, 80.5f}, inland{200.5f, 200.5f};

    KRSpawnerPlacement water;
    water.terrain = "water";
    water.minDepth = depth;
    water.maxDepth = depth;
    EXPECT_TRUE(safe(water, lake, wet)) << "depth " << depth << " on both bounds";
    EXPECT_FALSE(safe(water, lake, shore));
    water.minDepth = depth + 0.25f;
    EXPECT_FALSE(safe(water, lake, wet)) << "shallower than the band";

    KRSpawnerPlacement coast;
    coast.terrain = "coast";
    EXPECT_TRUE(safe(coast, lake, shore)) << "water 3 tiles away";
    EXPECT_TRUE(safe(coast, lake, wet)) << "a water tile of a coast rule";
    EXPECT_FALSE(safe(coast, lake, inland));
    coast.coastRadius = 2;
    EXPECT_FALSE(safe(coast, lake, shore)) << "water beyond the radius";
    coast.coastRadius = -1;
    EXPECT_FALSE(safe(coast, lake, shore)) << "a negative radius rejects every dry tile";
    EXPECT_FALSE(safe(coast, lake, inland));
    EXPECT_TRUE(safe(coast, lake, wet)) << "but not water tiles in the depth band";

    KRSpawnerPlacement air;
    air.terrain = "air";
    for (const glm::vec2 tile : {wet, shore, glm::vec2{0.5f, 0.5f}}) {
        EXPECT_TRUE(safe(air, lake, tile)) << tile.x << ", " << tile.y;
    }
}

TEST(SpawnerPlacement, FogTexturesLandingsAndObjects)
{
    const krtest::NavFixtureMap fog = krtest::makeNavFixtureMap(NavTerrain::FogOverLand);
    KRSpawnerPlacement land;
    EXPECT_FALSE(safe(land, fog, {220.5f, 220.5f})) << "under lethal fog";
    land.respectDanger = false;
    EXPECT_TRUE(safe(land, fog, {220.5f, 220.5f}));
    EXPECT_TRUE(land.isTileSafe({220.5f, 220.5f}, fog.map, nullptr, {})) << "without resources no fog counts";

    krtest::NavFixtureMap flat = krtest::makeNavFixtureMap(NavTerrain::Flat);
    V2MapFile& map = *flat.map;
    const int texture = map.getTextureIDAt(150 + 150 * map.getWidth());
    KRSpawnerPlacement textured;
    textured.textures = {texture + 1, texture};
    EXPECT_TRUE(safe(textured, flat, {150.5f, 150.5f}));
    textured.textures = {texture + 1};
    EXPECT_FALSE(safe(textured, flat, {150.5f, 150.5f}));

    map.landings = {{100.0f, 100.0f}};
    const Exclusion exclusion{true, 20.0f};
    EXPECT_FALSE(safe(land, flat, {119.9f, 100.0f}, exclusion)) << "19.9 tiles from the landing";
    EXPECT_TRUE(safe(land, flat, {120.0f, 100.0f}, exclusion)) << "exactly 20 tiles away";
    EXPECT_TRUE(safe(land, flat, {110.0f, 100.0f})) << "the exclusion is off by default";

    struct ObjectCase {
        const char* what;
        glm::ivec2 object;
        bool accepted;
    };
    const ObjectCase cases[] = {
        {"on the tile", {150, 150}, false},          {"lower-left neighbour", {149, 149}, false},
        {"left neighbour", {149, 150}, false},       {"lower neighbour", {150, 149}, false},
        {"upper-right is not looked at", {151, 151}, true},
    };
    for (const ObjectCase& c : cases) {
        map.setObjectAt(c.object.x, c.object.y, 1);
        EXPECT_EQ(safe(land, flat, {150.5f, 150.5f}), c.accepted) << c.what;
        EXPECT_TRUE(land.isTileSafe({150.5f, 150.5f}, flat.map, nullptr, {})) << "without resources: " << c.what;
        map.setObjectAt(c.object.x, c.object.y, 0);
        EXPECT_TRUE(safe(land, flat, {150.5f, 150.5f})) << "model 0 has no radius: " << c.what;
        map.clearObjectAt(c.object.x, c.object.y);
    }
}

} // namespace
