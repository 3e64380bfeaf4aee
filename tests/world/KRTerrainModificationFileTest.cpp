// The terrain modification file: the written document, hostile and edge documents read back,
// a save killed halfway, and a mod's patch merged over a map's file.
#include "TerrainMapFixture.h"

#include "world/KRTerrainModificationSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using krtest::LegacyMapWriter;
using nlohmann::json;

constexpr int kFileSide = krtest::kTerrainSide;

std::string readSavedText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ModFileTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    std::unique_ptr<KRTerrainModificationSystem> overlay = std::make_unique<KRTerrainModificationSystem>();
    std::shared_ptr<V2MapFile> map;

    void bindTo(const LegacyMapWriter& writer)
    {
        map = fixture.load(writer);
        overlay->bind(map, 32);
    }
    // Loads the document into a fresh overlay on a fresh map; returns the log.
    std::string load(const json& document, bool& loaded)
    {
        overlay = std::make_unique<KRTerrainModificationSystem>();
        bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(40).landing(3, 3));
        testing::internal::CaptureStdout();
        loaded = overlay->loadFromJsonData(document, "test.json");
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ModFileTest, ASingleHeightChangeSavesAsTheGoldenDocument)
{
    bindTo(LegacyMapWriter(KRMapType::Small).height(10, 20, 120).height(11, 20, 50));
    overlay->modifyHeight(10, 20, 3);
    overlay->modifyHeight(11, 20, 2);
    overlay->modifyHeight(11, 20, -2);   // back to 0: not written
    const auto path = fixture.folder / "TERRAIN.json";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(overlay->saveToJson(path.string()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[TerrainMod] Saved 1 height modifications, 0 texture modifications, 0 flag modifications, 0 trophy "
              "slots, 0 custom water entities, 0 water tile modifications, and 0 object modifications to " +
                  path.string() + "\n");
    EXPECT_EQ(readSavedText(path), R"({
  "customWaterEntities": [],
  "flagModifications": [],
  "mapHeight": 256,
  "mapWidth": 256,
  "modifications": [
    {
      "delta": 3,
      "original": 120,
      "x": 10,
      "z": 20
    }
  ],
  "objectModifications": [],
  "textureModifications": [],
  "trophySlots": [],
  "version": 5,
  "waterModifications": []
})");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
    EXPECT_TRUE(overlay->hasUnsavedChanges()) << "saving leaves the flag alone";
}

TEST_F(ModFileTest, OptionalKeysAreWrittenOnlyWhenTheyCarrySomething)
{
    bindTo(LegacyMapWriter(KRMapType::Small));
    testing::internal::CaptureStdout();
    overlay->modifyTexture(1, 2, -1, 9, -1);
    overlay->addTrophySlot({3, 4, 45.0f, 0.0f, 0.0f});
    overlay->placeObject(5, 6, 2, 1, KRTerrainModificationSystem::ObjectHeightMode::WaterLevel, 0.0f);
    overlay->modifyWater(7, 8, 3);
    overlay->modifyNowayFlag(9, 9, false);
    const auto path = fixture.folder / "out.json";
    ASSERT_TRUE(overlay->saveToJson(path.string()));
    testing::internal::GetCapturedStdout();
    const json saved = json::parse(readSavedText(path));
    EXPECT_EQ(saved["textureModifications"], json::parse(R"([{"x": 1, "z": 2, "textureB": 9}])"));
    EXPECT_EQ(saved["trophySlots"], json::parse(R"([{"x": 3, "z": 4, "rotation": 45.0}])"));
    EXPECT_EQ(saved["objectModifications"][0],
              json::parse(R"({"x": 5, "z": 6, "objectIndex": 2, "rotation": 1, "originalIndex": -1,
                              "originalRotation": 0, "heightMode": 1})"));
    EXPECT_EQ(saved["waterModifications"], json::parse(R"([{"x": 7, "z": 8, "waterIndex": 3, "originalIndex": 0}])"));
    EXPECT_EQ(saved["flagModifications"], json::parse(R"([{"x": 9, "z": 9, "noway": -1}])"));
}

TEST_F(ModFileTest, HostileAndEdgeDocumentsAreRefusedOrReadWithinTheMap)
{
    struct Case {
        const char* name;
        const char* document;
        bool loaded;
        const char* logged;   // a line the log holds
        std::size_t heights;  // height entries afterwards
    };
    const Case cases[] = {
        {"no version", R"({"modifications": [{"x": 1, "z": 1, "delta": 2}]})", false,
         "[TerrainMod] Unsupported file version: 0\n", 0},
        {"version 6", R"({"version": 6})", false, "[TerrainMod] Unsupported file version: 6\n", 0},
        {"version 1", R"({"version": 1, "modifications": [{"x": 1, "z": 1, "delta": 2}]})", true,
         "[TerrainMod] Loaded 1 height modifications, 0 texture", 1},
        {"version 3 with heights only", R"({"version": 3, "modifications": [{"x": 1, "z": 1, "delta": 2}]})", true,
         "0 texture modifications, 0 flag modifications, 0 trophy slots, 0 custom water entities, 0 water tile "
         "modifications, and 0 object modifications from test.json\n", 1},
        {"version 5, empty", R"({"version": 5})", true, "[TerrainMod] Loaded 0 height", 0},
        {"version as text", R"({"version": "5"})", false, "[TerrainMod] Error loading from JSON: ", 0},
        {"not an object", R"([1, 2])", false, "[TerrainMod] Error loading from JSON: ", 0},
        {"section not an array", R"({"version": 5, "modifications": {"x": 1}})", false,
         "[TerrainMod] Error loading from JSON: ", 0},
        {"cell as text after a good entry",
         R"({"version": 5, "modifications": [{"x": 1, "z": 1, "delta": 2}, {"x": "2", "z": 1, "delta": 2}]})", false,
         "[TerrainMod] Error loading from JSON: ", 1},
        {"entry without delta", R"({"version": 5, "modifications": [{"x": 1, "z": 1}]})", false,
         "[TerrainMod] Error loading from JSON: ", 0},
        {"outside and negative cells",
         R"({"version": 5, "modifications": [{"x": -1, "z": 1, "delta": 2}, {"x": 256, "z": 1, "delta": 2},
             {"x": 1, "z": 300, "delta": 2}, {"x": 4, "z": 4, "delta": 2}]})", true, "[TerrainMod] Loaded 1 height", 1},
        {"version beyond any integer", R"({"version": 5e91})", false, "[TerrainMod] Error loading from JSON: ", 0},
        {"fraction cut toward zero", R"({"version": 5.9, "modifications": [{"x": 1.5, "z": 1, "delta": 2.7}]})",
         true, "[TerrainMod] Loaded 1 height", 1},
        {"cell beyond any integer", R"({"version": 5, "modifications": [{"x": -1e300, "z": 1, "delta": 2}]})",
         false, "[TerrainMod] Error loading from JSON: ", 0},
        {"rotation beyond a float", R"({"version": 5, "trophySlots": [{"x": 1, "z": 1, "rotation": 1e300}]})",
         false, "[TerrainMod] Error loading from JSON: ", 0},
        {"larger map", R"({"version": 5, "mapWidth": 512, "mapHeight": 512,
             "modifications": [{"x": 400, "z": 1, "delta": 2}, {"x": 255, "z": 255, "delta": 2}]})", true,
         "[TerrainMod] Warning: Map dimensions mismatch. File: 512x512, Current: 256x256\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        const std::string log = load(json::parse(c.document), loaded);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(overlay->heightModifications.size(), c.heights);
    }
}

TEST_F(ModFileTest, ReadValuesAreClampedOrMaskedToTheirFields)
{
    json heights = json::array();
    for (int i = 0; i < 5000; ++i) heights.push_back({{"x", 2}, {"z", 2}, {"delta", 1}, {"original", 40}});
    const json document{
        {"version", 5},
        {"modifications", heights},
        {"textureModifications", {{{"x", 1}, {"z", 1}, {"direction", 6}, {"textureA", 65536 + 7}}}},
        {"objectModifications",
         {{{"x", 1}, {"z", 1}, {"heightMode", 7}}, {{"x", 2}, {"z", 1}, {"heightMode", -1}, {"objectIndex", 4}}}},
        {"customWaterEntities", {json::object()}},
    };
    bool loaded = false;
    load(document, loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(overlay->heightModifications.at(2 + 2 * kFileSide).delta, 127) << "5000 single steps stop at the limit";
    const auto& texture = overlay->textureModifications.at(1 + kFileSide);
    EXPECT_EQ(texture.direction, 2);
    EXPECT_EQ(texture.textureA, 7);
    EXPECT_EQ(texture.textureB, -1);
    EXPECT_EQ(overlay->objectModifications.at(1 + kFileSide).heightMode, KRTerrainModificationSystem::ObjectHeightMode::Custom);
    EXPECT_EQ(overlay->objectModifications.at(2 + kFileSide).heightMode,
              KRTerrainModificationSystem::ObjectHeightMode::GroundLevel);
    EXPECT_EQ(map->getObjectAt(2 + kFileSide), 4);
    const auto& body = overlay->customWaterEntities.at(0);
    EXPECT_EQ(body.waterLevel, 50);
    EXPECT_FLOAT_EQ(body.transparency, 0.5f);
    EXPECT_EQ(std::tie(body.fogR, body.fogG, body.fogB), std::make_tuple(0, 50, 100));
    EXPECT_FALSE(overlay->hasUnsavedChanges());
}

TEST_F(ModFileTest, SpawnPointsFromFlagAndObjectEntriesReachTheLandingList)
{
    struct Case {
        const char* name;
        const char* document;
        std::size_t landings;   // the map starts with one at (3, 3)
    };
    const Case cases[] = {
        {"flag entry places one", R"({"version": 5, "flagModifications": [{"x": 6, "z": 6, "object": 65535}]})", 2},
        {"flag entry removes one", R"({"version": 5, "flagModifications": [{"x": 3, "z": 3, "object": -1}]})", 0},
        {"object entry places one", R"({"version": 5, "objectModifications": [{"x": 6, "z": 6, "objectIndex": 65534}]})", 2},
        {"object entry replaces one after the flags",
         R"({"version": 5, "flagModifications": [{"x": 6, "z": 6, "object": 65535}],
             "objectModifications": [{"x": 3, "z": 3, "objectIndex": 2}]})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool loaded = false;
        load(json::parse(c.document), loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(map->landings.size(), c.landings);
    }
}

TEST_F(ModFileTest, ASaveKilledHalfwayLeavesTheOldFileWhole)
{
    bindTo(LegacyMapWriter(KRMapType::Small));
    const auto path = fixture.folder / "TERRAIN.json";
    overlay->modifyHeight(1, 1, 1);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(overlay->saveToJson(path.string()));
    testing::internal::GetCapturedStdout();
    const std::string before = readSavedText(path);
    for (int x = 0; x < 200; ++x) overlay->modifyHeight(x, 5, 1);   // a document far above the limit below

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{256, 256};   // bytes a file may reach: the write dies with SIGXFSZ
        setrlimit(RLIMIT_FSIZE, &limit);
        overlay->saveToJson(path.string());
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readSavedText(path), before);
}

TEST_F(ModFileTest, AModsPatchMergesOverTheMapsFile)
{
    bindTo(LegacyMapWriter(KRMapType::Small).fillHeight(40));
    const auto path = fixture.folder / "TERRAIN.json";
    krtest::writeFile(path, R"({"version": 5,
        "modifications": [{"x": 1, "z": 1, "delta": 5, "original": 40}],
        "textureModifications": [{"x": 2, "z": 2, "textureA": 3, "textureB": 4}],
        "trophySlots": [{"x": 5, "z": 5, "rotation": 10}]})");
    const json patch = json::parse(R"({"version": 4,
        "modifications": [{"x": 1, "z": 1, "delta": 7}],
        "textureModifications": [{"x": 2, "z": 2, "textureB": 9, "direction": 1}],
        "trophySlots": [{"x": 5, "z": 5, "rotation": 20}]})");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(overlay->loadFor(path.string(), &patch));
    EXPECT_EQ(overlay->heightModifications.at(1 + kFileSide).delta, 12) << "deltas add";
    const auto& texture = overlay->textureModifications.at(2 + 2 * kFileSide);
    EXPECT_EQ(std::tie(texture.textureA, texture.textureB, texture.direction), std::make_tuple(3, 9, 1));
    EXPECT_EQ(overlay->trophySlots.size(), 2u) << "slots append";

    EXPECT_TRUE(overlay->loadFor(path.string(), nullptr));
    EXPECT_EQ(overlay->heightModifications.at(1 + kFileSide).delta, 17) << "loading again adds again";
    EXPECT_EQ(overlay->trophySlots.size(), 3u);
    EXPECT_FALSE(overlay->loadFor((fixture.folder / "missing.json").string(), nullptr));
    EXPECT_TRUE(overlay->loadFor((fixture.folder / "missing.json").string(), &patch));
    const json versionless = json::object();
    EXPECT_FALSE(overlay->loadFor((fixture.folder / "missing.json").string(), &versionless));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(" object modifications from a mod's map patch\n"), std::string::npos);
}

} // namespace
