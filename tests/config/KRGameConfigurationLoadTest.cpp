// Loading config.json: the round trip through save, hostile documents, reload, and the
// members that are kept or reset from one load to the next.
#include <gtest/gtest.h>

#include "ConfigTestFiles.h"
#include "support/SourceTree.h"

using nlohmann::json;
using configtest::captured;
using configtest::loadCaptured;
using configtest::withBase;
using configtest::writeConfig;

namespace {

// A configuration touching every section the readers know.
json richDocument()
{
    return withBase({
        {"video", {{"graphicsPreset", "Classic"}, {"width", 1920}, {"height", 1080}, {"fpsLimit", 144},
                   {"renderer", "opengl"}, {"bloomIntensity", 0.3}, {"images", {{"loading", "images/load.png"}}}}},
        {"map", {{"type", "Mega"}, {"map", "/nowhere/AREA1.MAP"}, {"rsc", "/nowhere/AREA1.RSC"}, {"timeOfDay", "night"},
                 {"sky", "sky2"}, {"clouds", "texture"}, {"maxDensity", 4000}, {"trophyMode", true},
                 {"activeSpawnGroup", "v2"},
                 {"weather", {{"type", "rain"}, {"intensity", 0.7}, {"patterns", "default"}}}}},
        {"camera", {{"fov", 95}, {"aspectRatio", "Wide"}, {"nearPlane", 0.25}, {"viewDistance", 12000}}},
        {"sun", {{"color", {1, 0.5, 0.25}}, {"dayStrength", 0.5}, {"discSize", 5}, {"glareEnabled", false}}},
        {"ui", {{"wakeUp", false}, {"damageTracker", true}, {"units", "metric"}}},
        {"debug", {{"renderDebug", true}, {"worldAreaFog", false}}},
        {"system", {{"creatorsMode", true}, {"dayCycles", true}}},
        {"engagement", {{"enabled", true}, {"mergeTiles", 16}, {"peakAt", 0.5}}},
        {"audio", {{"master", 0.5}, {"spatialMode", "headphones"}, {"occlusion", false}}},
        {"voice", {{"enabled", true}, {"mode", "voiceActivation"}, {"vadThreshold", 0.1}, {"inputDevice", "Mic"}}},
        {"discord", {{"richPresence", false}}},
        {"weapons", {{"Rifle", {{"rounds", 5}, {"weaponSlot", 2}, {"projectiles", {{"damage", 90}}}}},
                     {"Bow", {{"weaponSlot", 1}, {"fireModes", {1, -1}}}}}},
        {"wind", {{"strength", 0.6}, {"directionAngle", 45}}},
        {"hunterMovement", {{"runSpeed", 4}}},
        {"input", {{"preset", "Classic"}, {"mouseSensitivity", 1.5}, {"invertMouseY", true},
                   {"bindings", {{"jump", {{"primary", "J"}}}}}}},
    });
}

TEST(ConfigLoad, LoadSaveAndLoadAgainGiveEqualRecords)
{
    krtest::TempDirectory folder;
    KRGameConfiguration first;
    ASSERT_TRUE(loadCaptured(first, writeConfig(folder, richDocument())).ok);
    const std::string savedPath = (folder / "saved" / "config.json").string();
    ASSERT_TRUE(captured([&] { EXPECT_TRUE(first.save(savedPath)); }).find("Configuration saved to") != std::string::npos);

    KRGameConfiguration second;
    ASSERT_TRUE(loadCaptured(second, savedPath).ok);
    second.configPath = first.configPath;
    EXPECT_TRUE(first == second);
    EXPECT_EQ(first.toJson(), second.toJson());
    EXPECT_EQ(second.video.graphicsPreset, "Classic");
    EXPECT_EQ(second.weaponSlots.at(2).front().rounds, 5);
    EXPECT_EQ(second.weapon.weaponName, "Bow");
    EXPECT_EQ(second.input.preset, "Custom");
    EXPECT_TRUE(second.input.invertMouseY);
}

struct HostileCase {
    const char* name;
    std::string text;   // the whole file
    const char* message;
};

std::string withBaseText(const json& sections)
{
    return withBase(sections).dump();
}

TEST(ConfigLoad, HostileDocumentsFailWithAClearMessageAndLoseNothing)
{
    const HostileCase cases[] = {
        {"truncated", R"({"basePath": "runtime/vkr/", "video": {"width": 10)", "Failed to parse config.json: "},
        {"number past a double", R"({"basePath": "runtime/vkr/", "fov": 7777777777738E88888888})", "Failed to parse config.json: "},
        {"array root", "[1, 2]", "Config missing required 'basePath' field"},
        {"missing basePath", R"({"video": {}})", "Config missing required 'basePath' field"},
        {"numeric basePath", R"({"basePath": 5})", "Config missing required 'basePath' field"},
        {"video", withBaseText({{"video", {{"width", "wide"}}}}), "video.width: type must be number, but is string"},
        {"video bool", withBaseText({{"video", {{"vsync", 1}}}}), "video.vsync: type must be boolean, but is number"},
        {"map weather", withBaseText({{"map", {{"weather", {{"intensity", "x"}}}}}}), "map.weather.intensity: type must be number"},
        {"weather pattern", withBaseText({{"map", {{"weather", {{"patterns", {1}}}}}}}), "map.weather.patterns[0]: type must be object"},
        {"camera", withBaseText({{"camera", {{"fov", "wide"}}}}), "camera.fov: type must be number"},
        {"sun", withBaseText({{"sun", {{"color", {1, "x", 1}}}}}), "sun.color[1]: type must be number"},
        {"debug", withBaseText({{"debug", {{"imguiDebug", "yes"}}}}), "debug.imguiDebug: type must be boolean"},
        {"system", withBaseText({{"system", {{"creatorsMode", 1}}}}), "system.creatorsMode: type must be boolean"},
        {"audio", withBaseText({{"audio", {{"master", "loud"}}}}), "audio.master: type must be number"},
        {"voice", withBaseText({{"voice", {{"inputDevice", 3}}}}), "voice.inputDevice: type must be string"},
        {"discord", withBaseText({{"discord", {{"richPresence", "no"}}}}), "discord.richPresence: type must be boolean"},
        {"weapon", withBaseText({{"weapons", {{"Rifle", {{"rounds", "x"}}}}}}), "weapons.Rifle.rounds: type must be number"},
        {"weapon spray", withBaseText({{"weapons", {{"Rifle", {{"spray", {{"reach", "far"}}}}}}}}), "weapons.Rifle: "},
        {"objects", withBaseText({{"objects", {{{"file", "a.glb"}, {"windInfluence", "x"}}}}}), "objects[0].windInfluence"},
        {"wind", withBaseText({{"wind", {{"strength", "x"}}}}), "wind.strength: type must be number"},
        {"input", withBaseText({{"input", {{"mouseSensitivity", "fast"}}}}), "input.mouseSensitivity: type must be number"},
    };
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, richDocument(), "good.json")).ok);
    const KRGameConfiguration before = config;
    for (const HostileCase& c : cases) {
        const std::string path = (folder / "hostile.json").string();
        krtest::writeFile(path, c.text);
        const configtest::LoadResult result = loadCaptured(config, path);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.out.find(c.message), std::string::npos) << c.name << ": " << result.out;
        EXPECT_TRUE(config == before) << c.name << " changed the record";
    }
}

TEST(ConfigLoad, ValuesReadOnlyWhenOfTheirTypeNeverFailTheLoad)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    const json document = withBase({{"engagement", {{"peakAt", "x"}, {"enabled", "yes"}}},
                                    {"feedback", {{"gunKick", "2"}, {"bloodFlow", 0}}},
                                    {"hunterMovement", {{"runSpeed", "fast"}}},
                                    {"creatureSpacing", {{"setback", "far"}}},
                                    {"map", {{"cloudSeed", -1}, {"visibility", "x"}}}});
    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, document)).ok);
    EXPECT_EQ(config.engagement, KRGameConfiguration::EngagementConfig{});
    EXPECT_EQ(config.feedback, KRShotFeedbackConfig{});
    EXPECT_EQ(config.hunterMovement, HunterMovementConfig{});
}

TEST(ConfigLoad, ASecondLoadKeepsWhatItsFileLeavesOutAndResetsWhatIsResetEveryLoad)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, withBase({{"video", {{"graphicsPreset", "Low"}, {"width", 800}}},
                                                                    {"hunterFallDamage", {{"safeHeight", 10}}},
                                                                    {"server", {{"map", "m:A"}}}}))).ok);
    ASSERT_EQ(config.hunterFallDamage.lethalHeight, 10.5f);
    ASSERT_TRUE(config.server.has_value());

    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, withBase(), "bare.json")).ok);
    EXPECT_EQ(config.video.width, 800);
    EXPECT_EQ(config.video.graphicsPreset, "Low");
    EXPECT_EQ(config.hunterFallDamage, HunterFallDamageConfig{});
    EXPECT_FALSE(config.server.has_value());

    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, withBase({{"video", json::object()}}), "empty.json")).ok);
    EXPECT_EQ(config.video.graphicsPreset, "Modern");
    EXPECT_EQ(config.video.antiAliasing, "MSAA 4x");
    EXPECT_EQ(config.video.width, 800);
}

TEST(ConfigLoad, ReloadNeedsAnEarlierLoad)
{
    KRGameConfiguration config;
    std::string out = captured([&] { EXPECT_FALSE(config.reload()); });
    EXPECT_NE(out.find("Cannot reload config: no config path stored (load() was never called)"), std::string::npos);

    krtest::TempDirectory folder;
    const std::string path = writeConfig(folder, withBase({{"video", {{"width", 640}}}}));
    ASSERT_TRUE(loadCaptured(config, path).ok);
    krtest::writeFile(path, withBase({{"video", {{"width", 320}}}}).dump());
    out = captured([&] { EXPECT_TRUE(config.reload()); });
    EXPECT_NE(out.find("[Config] Reloading config from: " + path), std::string::npos);
    EXPECT_EQ(config.video.width, 320);
}

TEST(ConfigLoad, TheRuntimeFolderCopyHoldsEverySectionAtItsDefaults)
{
    KRGameConfiguration config;
    const configtest::LoadResult result = loadCaptured(config, krtest::sourcePath("runtime/vkr/config.json").string());
    ASSERT_TRUE(result.ok) << result.out;
    KRGameConfiguration defaults;
    defaults.video.renderer = "opengl";     // the back end of this platform
    EXPECT_EQ(config.basePath, "runtime/vkr/");
    EXPECT_EQ(config.video, defaults.video);
    EXPECT_EQ(config.camera, defaults.camera);
    EXPECT_EQ(config.sun, defaults.sun);
    EXPECT_EQ(config.engagement, defaults.engagement);
    EXPECT_EQ(config.audio, defaults.audio);
    EXPECT_EQ(config.voice, defaults.voice);
    EXPECT_EQ(config.feedback, defaults.feedback);
    EXPECT_EQ(config.hunterSwimming, defaults.hunterSwimming);
    EXPECT_EQ(config.hunterMovement, defaults.hunterMovement);
    EXPECT_EQ(config.hunterFallDamage, defaults.hunterFallDamage);
    EXPECT_EQ(config.creatureSpacing, defaults.creatureSpacing);
    EXPECT_EQ(config.richPresence, defaults.richPresence);

    KRGameConfiguration base;
    captured([&] { EXPECT_TRUE(base.loadGameContentFromBase(krtest::sourcePath("runtime/vkr/config.json").string())); });
    EXPECT_EQ(base.pickups, defaults.pickups);
}

TEST(ConfigLoad, AnUnreadableFileIsReported)
{
    KRGameConfiguration config;
    const configtest::LoadResult result = loadCaptured(config, "/nonexistent/config.json");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.out.find("Unable to open config file: /nonexistent/config.json"), std::string::npos);
}

TEST(ConfigLoad, ServerBlockProblemsAreKeptWithoutFailingTheLoad)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    const json document = withBase({{"server", {{"map", 7}, {"density", "high"}, {"licenses", {"a", 1, "b"}},
                                                {"weather", {{"rain", 3}, {"none", 1}}}, {"consolePort", 65536}}}});
    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, document)).ok);
    ASSERT_TRUE(config.server.has_value());
    EXPECT_EQ(config.server->density, 3072);
    EXPECT_EQ(config.server->licenses, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(config.server->weatherOdds.size(), 2u);
    EXPECT_EQ(config.server->weatherOdds[0].first, "none");
    EXPECT_EQ(config.server->consolePort, 0);
    EXPECT_EQ(config.serverProblems,
              (std::vector<std::string>{"server.map: expected a string",
                                        "server.map: required (\"<modId>:<MAPSTEM>\", e.g. \"duv.eduder:AREA1\")",
                                        "server.licenses: every entry must be a string",
                                        "server.consolePort: expected a port number, 0 for none"}));
}

TEST(ConfigLoad, TheGameContentLoadReadsPickupsAndKeepsTheRest)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    ASSERT_TRUE(loadCaptured(config, writeConfig(folder, withBase({{"video", {{"width", 640}}}}))).ok);
    const std::string base = writeConfig(folder, {{"pickups", {{"weaponRadius", 500}, {"glowColor", {9, 1, 2}},
                                                               {"glowPulseRest", 1}, {"sound", ""}}},
                                                  {"hunterMovement", {{"runSpeed", 50}}}}, "base.json");
    const std::string out = captured([&] { EXPECT_TRUE(config.loadGameContentFromBase(base)); });
    EXPECT_NE(out.find("[Config] Loading game content from base config"), std::string::npos);
    EXPECT_EQ(config.pickups.weaponRadius, 128.0f);
    EXPECT_EQ(config.pickups.glowColor.x, 4.0f);
    EXPECT_EQ(config.pickups.glowPulseRest, 0.9f);
    EXPECT_EQ(config.hunterMovement.runSpeed, 20.0f);
    EXPECT_EQ(config.video.width, 640);

    const std::string bad = writeConfig(folder, {{"pickups", {{"weaponRadius", "far"}}}}, "bad.json");
    const KRGameConfiguration before = config;
    EXPECT_FALSE(captured([&] { config.loadGameContentFromBase(bad); }).empty());
    EXPECT_TRUE(config == before);
}

TEST(ConfigLoad, HostPresetsComeFromTheBaseFolder)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    config.basePath = folder.path().string();
    krtest::writeFile(folder / "host-presets.json",
                      json({{"presets", {{{"id", "hunt"}, {"name", "Hunt"}, {"session", {{"mission", "m1"}}}},
                                         {{"id", "broken"}, {"name", "Broken"}, {"session", json::array()}}}}}).dump());
    std::string out = captured([&] { config.loadHostPresets(); });
    ASSERT_EQ(config.hostPresets.size(), 1u);
    EXPECT_EQ(config.hostPresets[0].id, "CANONICAL.hunt");
    EXPECT_EQ(config.hostPresets[0].session["mission"], "CANONICAL.m1");
    EXPECT_NE(out.find("[Config] host preset 'broken' needs an id, a name and a session object; skipped"), std::string::npos);
    EXPECT_NE(out.find("[Config] Loaded 1 host preset(s)"), std::string::npos);

    krtest::writeFile(folder / "host-presets.json", "[1]");
    out = captured([&] { config.loadHostPresets(); });
    EXPECT_TRUE(config.hostPresets.empty());
    EXPECT_NE(out.find("is not a JSON object; no host presets"), std::string::npos);
}

TEST(ConfigLoad, AssetPathsResolveByTheirKind)
{
    krtest::TempDirectory folder;
    KRGameConfiguration config;
    config.basePath = (folder / "base").string();
    EXPECT_EQ(config.constructPath("/abs/file.wav"), "/abs/file.wav");
    EXPECT_EQ(config.constructPath("game/x.wav"), (folder / "base" / "game/x.wav").string());
    EXPECT_EQ(config.constructPath("base://game/x.wav"), (folder / "base" / "game/x.wav").string());
}

} // namespace
