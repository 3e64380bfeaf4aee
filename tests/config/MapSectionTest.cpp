// The "map" section, its name file and sidecar, the sidecar's sections (splat rules, routes,
// tower, cave, segments, cinematic, object overrides) and its application at a hunt or join.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"

using nlohmann::json;
using configtest::captured;

namespace {

using MapConfig = KRGameConfiguration::MapConfig;

struct MapCase {
    const char* name;
    json map;
    std::function<void(const MapConfig&)> check;
    const char* message = "";
};

TEST(MapSection, ReadsEachKeyOnlyWhenOfItsType)
{
    using M = const MapConfig&;
    const MapCase cases[] = {
        {"dawn is dusk", {{"timeOfDay", "dawn"}}, [](M m) { EXPECT_EQ(m.timeOfDay, 1); EXPECT_EQ(m.visibility, 0.6f); }},
        {"Night is day", {{"timeOfDay", "Night"}}, [](M m) { EXPECT_EQ(m.timeOfDay, 0); EXPECT_EQ(m.visibility, 1.0f); }},
        {"night preset suppressed by any visibility key", {{"timeOfDay", "night"}, {"visibility", "x"}},
         [](M m) { EXPECT_EQ(m.timeOfDay, 2); EXPECT_EQ(m.visibility, 1.0f); }},
        {"visibility wins", {{"timeOfDay", "night"}, {"visibility", 0.9}}, [](M m) { EXPECT_EQ(m.visibility, 0.9f); }},
        {"clouds case", {{"clouds", "Generated"}}, [](M m) { EXPECT_EQ(m.clouds, 2); },
         "[Config] Unknown map.clouds 'Generated', using 'generated'"},
        {"density high", {{"maxDensity", 9000}, {"ambientDensity", 7}}, [](M m) { EXPECT_EQ(m.maxDensity, 8192); EXPECT_EQ(m.ambientDensity, 4.0f); }},
        {"density low", {{"maxDensity", -5}}, [](M m) { EXPECT_EQ(m.maxDensity, 0); }},
        {"density fraction", {{"maxDensity", 100.7}}, [](M m) { EXPECT_EQ(m.maxDensity, 100); }},
        {"density huge", {{"maxDensity", 1e30}}, [](M m) { EXPECT_EQ(m.maxDensity, 8192); }},
        {"seed needs an unsigned literal", {{"cloudSeed", -1}}, [](M m) { EXPECT_EQ(m.cloudSeed, 0u); }},
        {"seed fraction", {{"cloudSeed", 3.0}}, [](M m) { EXPECT_EQ(m.cloudSeed, 0u); }},
        {"seed", {{"cloudSeed", 77}}, [](M m) { EXPECT_EQ(m.cloudSeed, 77u); }},
        {"cloud layers", {{"cloudLayers", {"cumulus", 3, "fog"}}},
         [](M m) { EXPECT_EQ(m.cloudLayers, std::vector<std::string>{"cumulus"}); }, "[Config] Unknown map.cloudLayers entry 'fog', skipped"},
        {"splat layers", {{"splatLayers", {1, "x", 3, 4, 5}}},
         [](M m) { EXPECT_EQ(m.splatLayers, (std::array<std::int32_t, 4>{1, -1, 3, 4})); }},
        {"type case", {{"type", "mega"}}, [](M m) { EXPECT_EQ(m.type, 0); }},
        {"type", {{"type", "Mega2x"}}, [](M m) { EXPECT_EQ(m.type, 3); }},
        {"modes", {{"trophyMode", true}, {"editorMode", false}}, [](M m) { EXPECT_TRUE(m.trophyMode); },
         "[Config] Trophy mode ENABLED - AI spawning disabled, weapons disabled"},
        {"splat rules in the block", {{"splatBlendWidth", 2}, {"textureSplatting", true}, {"splatLayers", {0, 1, 2, 3}}},
         [](M m) { EXPECT_EQ(m.splatBlendWidth, 1.0f); }, "[Config] Splat layers: [0, 1, 2, 3]"},
    };
    for (const MapCase& c : cases) {
        KRGameConfiguration config;
        const std::string out = captured([&] { config.parseMapConfig({{"map", c.map}}); });
        SCOPED_TRACE(c.name);
        c.check(config.map);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST(MapSection, TheNameComesFromTheTextFileBesideTheMapWhenNotGiven)
{
    krtest::TempDirectory folder;
    const std::string mapFile = (folder / "AREA1.MAP").string();
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {{"  Misty Valley \r\nsecond line", "Misty Valley"}, {"X\n", "Unnamed Island"}, {"   \t\n", "Unnamed Island"}};
    for (const Case& c : cases) {
        krtest::writeFile(folder / "AREA1.TXT", c.text);
        KRGameConfiguration config;
        captured([&] { config.parseMapConfig({{"map", {{"map", mapFile}}}}); });
        EXPECT_EQ(config.map.name, c.expected);
    }
    KRGameConfiguration named;
    captured([&] { named.parseMapConfig({{"map", {{"map", mapFile}, {"name", "Given"}}}}); });
    EXPECT_EQ(named.map.name, "Given");
}

json richSidecar()
{
    return {
        {"wideObjectIndex", true},
        {"splatExemptTextures", {3, {{"texture", 4}, {"with", {1, "x", 2}}}, "bad"}},
        {"splatSharpAngle", -10},
        {"routes", {{"loop", {{"waypoints", {{3.9, -2.5}, {1, 2, 3}, "a"}}, {"closed", "no"}}}, {"short", {{1, 1}}}}},
        {"tower", {{"seed", 7}, {"topFloor", 10}, {"startFloor", 50}, {"introFloor", -3}, {"rooms", 2}, {"roomSize", 50}}},
        {"cave", {{"levels", 100}, {"startLevel", 0}, {"extent", 100}, {"band", 2000}, {"kinds", {{"mine", 1}, {"lava", 3}}},
                  {"portal", {{"mouth", {5, 6}}, {"heading", 90}}}, {"textures", {{"rock", 2}, {"floor", 1.5}}}}},
        {"segments", {{{"vertices", {{0, 0, 0}, {16, 0, 0}, {16, 0, 16}}}, {"faces", {{{"loop", {0, 1, 2}}, {"projection", "Top"}}}}}}},
        {"cinematic", {{"duration", 4.5}}},
        {"objectOverrides", {{{"index", 12}, {"hidden", true}, {"model", "tree.glb"}}, {{"index", "12"}}}},
        {"weather", {{"type", "snow"}}},
    };
}

TEST(MapSidecar, ItsSectionsAreReadAtLoadAndWinOverTheMapBlock)
{
    krtest::TempDirectory folder;
    const std::string mapFile = (folder / "AREA1.MAP").string();
    krtest::writeFile(folder / "AREA1.json", richSidecar().dump());
    krtest::writeFile(folder / "AREA1.JSON", "{\"cave\": {}}");     // the lower-case extension wins
    KRGameConfiguration config;
    const std::string out = captured([&] {
        config.parseMapConfig({{"map", {{"map", mapFile}, {"weather", {{"type", "rain"}}}}}});
        config.parseWeatherConfig({{"map", {{"map", mapFile}, {"weather", {{"type", "rain"}}}}}});
    });
    const MapConfig& m = config.map;
    EXPECT_TRUE(m.wideObjectIndex);
    EXPECT_EQ(m.splatRules, (std::map<std::int32_t, std::vector<std::int32_t>>{{3, {}}, {4, {1, 2}}}));
    EXPECT_EQ(m.splatSharpAngle, 0.0f);
    ASSERT_EQ(m.routes.count("loop"), 1u);
    EXPECT_EQ(m.routes.at("loop").waypoints, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, -2}, {1, 2}}));
    EXPECT_TRUE(m.routes.at("loop").closed);
    EXPECT_EQ(m.routes.count("short"), 0u);
    EXPECT_EQ(m.tower.topFloor, 10);
    EXPECT_EQ(m.tower.startFloor, 10);
    EXPECT_EQ(m.tower.introFloor, 0);
    EXPECT_EQ(m.tower.rooms, 6);
    EXPECT_EQ(m.tower.roomSize, 112.0f);
    EXPECT_EQ(m.cave.levels, 64);
    EXPECT_EQ(m.cave.startLevel, 1);
    EXPECT_EQ(m.cave.extent, 512.0f);
    EXPECT_EQ(m.cave.band, 1000.0f);
    EXPECT_EQ(m.cave.mineShare, 0.25f);
    EXPECT_EQ(m.cave.lavaShare, 0.75f);
    EXPECT_EQ(m.cave.limestoneShare, 0.0f);
    EXPECT_TRUE(m.cave.mouthPresent);
    EXPECT_EQ(m.cave.rockTexture, 2);
    EXPECT_EQ(m.cave.floorTexture, -1);
    ASSERT_EQ(m.segments.size(), 1u);
    EXPECT_EQ(m.segments[0].faces.at(0).projection, KRMapSegment::Projection::Auto);
    EXPECT_EQ(m.cinematic["duration"], 4.5);
    ASSERT_EQ(m.objectOverrides.count(12), 1u);
    EXPECT_EQ(m.objectOverrides.at(12).model, (folder / "tree.glb").string());
    EXPECT_EQ(config.weather.type, KRGameConfiguration::WeatherConfig::Snow);
    EXPECT_EQ(config.configuredWeather.type, KRGameConfiguration::WeatherConfig::Rain);
    for (const char* line : {"[Config] Loading map sidecar: \"", "[Config] Ignoring malformed splatExemptTextures entry: \"bad\"",
                             "[Config] Splat-exempt textures: 2", " deg (disabled)", "[Config] Route \"loop\": skipped a waypoint that was not [x, y]",
                             "[Config] Route \"short\" ignored: needs at least 2 waypoints, got 1",
                             "[Config] segments[0].faces[0]: unknown projection \"Top\", using auto", "[Config] Map intro: 4.5 s",
                             "[Config] Object 12 override: hidden model=", "[Config] Map sidecar has weather config",
                             "[Config] Applying map sidecar weather override"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST(MapSidecar, ObjectModelsAreNamedBesideTheSidecarNeverByAnAbsolutePath)
{
    krtest::TempDirectory folder;
    const std::string mapFile = (folder / "AREA1.MAP").string();
    const json overrides = {{{"index", 1}, {"model", (folder / "tree.glb").string()}},
                            {{"index", 2}, {"model", "models/bush.glb"}}};
    krtest::writeFile(folder / "AREA1.json", json{{"objectOverrides", overrides}}.dump());
    KRGameConfiguration config;
    const std::string out = captured([&] { config.parseMapConfig({{"map", {{"map", mapFile}}}}); });
    EXPECT_EQ(config.map.objectOverrides.at(1).model, "");
    const std::string refusal = "[Config] Object 1 model \"" + (folder / "tree.glb").string() +
                                "\" refused: a sidecar names its models beside it, not by an absolute path";
    EXPECT_NE(out.find(refusal), std::string::npos) << out;
    EXPECT_EQ(config.map.objectOverrides.at(2).model, (folder / "models" / "bush.glb").string());
}

TEST(MapSidecar, AMistypedSidecarFailsOnlyItselfWithAMessage)
{
    krtest::TempDirectory folder;
    const std::string mapFile = (folder / "AREA1.MAP").string();
    json sidecar = richSidecar();
    sidecar["tower"]["seed"] = "seven";
    krtest::writeFile(folder / "AREA1.json", sidecar.dump());
    KRGameConfiguration config;
    const std::string path = configtest::writeConfig(folder, configtest::withBase({{"map", {{"map", mapFile}, {"sky", "dusk"}}}}));
    const configtest::LoadResult result = configtest::loadCaptured(config, path);
    ASSERT_TRUE(result.ok) << result.out;
    EXPECT_NE(result.out.find("ignored: tower.seed: type must be number, but is string"), std::string::npos) << result.out;
    EXPECT_EQ(config.map.sky, "dusk");
    EXPECT_TRUE(config.map.routes.empty());
    EXPECT_TRUE(config.map.objectOverrides.empty());
    EXPECT_EQ(config.weather.type, KRGameConfiguration::WeatherConfig::None);

    MapConfig hunt = config.map;
    KRGameConfiguration::WeatherConfig weather;
    const std::string out = captured([&] {
        EXPECT_FALSE(config.applyMapSidecar(mapFile, hunt, &weather, "[Hunt]", {{"type", "rain"}}, nullptr));
    });
    EXPECT_EQ(hunt.routes, config.map.routes);
    EXPECT_EQ(weather.type, KRGameConfiguration::WeatherConfig::Rain) << "the mod's weather still applies";
    EXPECT_NE(out.find("[Hunt] Applying weather from the mod's map entry"), std::string::npos);
}

TEST(MapSidecar, ANumberPastADoubleIsAParseFailureAtLoadAndAtAHunt)
{
    krtest::TempDirectory folder;
    const std::string mapFile = (folder / "AREA1.MAP").string();
    krtest::writeFile(folder / "AREA1.json", R"({"weather": {"type": "snow", "intensity": 7777777777738E88888888}})");
    KRGameConfiguration config;
    const std::string path = configtest::writeConfig(folder, configtest::withBase({{"map", {{"map", mapFile}, {"sky", "dusk"}}}}));
    const configtest::LoadResult result = configtest::loadCaptured(config, path);
    ASSERT_TRUE(result.ok) << result.out;
    EXPECT_NE(result.out.find("[Config] Failed to parse map sidecar: "), std::string::npos) << result.out;
    EXPECT_EQ(config.map.sky, "dusk");

    MapConfig hunt = config.map;
    KRGameConfiguration::WeatherConfig weather;
    const std::string out = captured([&] {
        EXPECT_FALSE(config.applyMapSidecar(mapFile, hunt, &weather, "[Hunt]", json(), nullptr));
    });
    EXPECT_NE(out.find("[Hunt] Failed to parse map sidecar: "), std::string::npos) << out;
    EXPECT_EQ(weather.type, KRGameConfiguration::WeatherConfig::None);
}

TEST(MapSidecar, AtAHuntOrJoinTheSidecarWeatherWinsOverTheMods)
{
    krtest::TempDirectory folder;
    const std::string mapFile = (folder / "AREA1.MAP").string();
    krtest::writeFile(folder / "AREA1.json", json({{"weather", {{"type", "snow"}, {"particles", {{{"count", 2.7}}, {{"count", 0}}}}}}}).dump());
    const KRGameConfiguration config;
    MapConfig map;
    map.tower.enabled = true;
    KRGameConfiguration::WeatherConfig weather;
    std::string out = captured([&] {
        EXPECT_TRUE(config.applyMapSidecar(mapFile, map, &weather, "[Hunt]", {{"type", "rain"}}, nullptr));
    });
    EXPECT_EQ(weather.type, KRGameConfiguration::WeatherConfig::Snow);
    ASSERT_EQ(weather.particles.size(), 1u);
    EXPECT_EQ(weather.particles[0].count, 2);
    EXPECT_FALSE(map.tower.enabled) << "every sidecar run resets the tower";
    EXPECT_TRUE(map.weatherOverride);
    EXPECT_NE(out.find("[Hunt] Applying weather from map sidecar"), std::string::npos);

    std::vector<WeatherParticleLayer> layers(3);
    out = captured([&] { config.applyMapSidecar((folder / "NONE.MAP").string(), map, nullptr, "[Join]", json(), &layers); });
    EXPECT_TRUE(layers.empty());
    EXPECT_FALSE(map.weatherOverride);
    EXPECT_EQ(out.find("Weather discs"), std::string::npos);
}

TEST(MapSidecar, TowerPlansMakeOneFloorAndDoorsNeedASide)
{
    MapConfig map;
    const json sidecar = {{"tower", {{"topFloor", 40}, {"plan", {{"doorWidth", 18}, {"doors", {{{"side", "up"}}, {{"side", "north"}, {"along", 1.5}}, 3}},
                                                                {"facing", "sideways"}, {"lamp", {{"corner", "middle"}, {"gain", 9}}}}}}}};
    const std::string out = captured([&] { KRGameConfiguration::parseMapTower(sidecar, map, "[Config]"); });
    const auto& tower = map.tower;
    EXPECT_EQ(tower.topFloor, 1);
    EXPECT_EQ(tower.rooms, 2);
    EXPECT_EQ(tower.roomSize, 40.0f);
    EXPECT_EQ(tower.plan.doorHeight, 40.0f);
    ASSERT_EQ(tower.plan.doors.size(), 1u);
    EXPECT_EQ(tower.plan.doors[0].side, 2);
    EXPECT_EQ(tower.plan.doors[0].along, 1.0f);
    EXPECT_EQ(tower.plan.facing, 0);
    EXPECT_EQ(tower.plan.lampCorner, 1);
    EXPECT_EQ(tower.plan.lampGain, 4.0f);
    EXPECT_NE(out.find("[Config] Tower plan: a door without a side (west, east, north, south) is skipped"), std::string::npos);
    EXPECT_NE(out.find("[Config] Tower plan: 2x2 cells of 40 units, 1 door(s), veneer/parquet/flat"), std::string::npos);

    MapConfig door;
    captured([&] { KRGameConfiguration::parseMapTower({{"tower", {{"plan", {{"height", 24}, {"doorHeight", 30}}}}}}, door, "[Config]"); });
    EXPECT_EQ(door.tower.plan.doorHeight, 20.0f);
    captured([&] { KRGameConfiguration::parseMapTower({{"tower", {{"plan", {{"doorHeight", 4}}}}}}, door, "[Config]"); });
    EXPECT_EQ(door.tower.plan.doorHeight, 10.0f);
}

} // namespace
