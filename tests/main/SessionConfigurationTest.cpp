// The session's settings from the hand-over: a join takes the host's hunt, a hunt the menu prepared
// takes its map, weather and time of day, the editor opens its map by day, and a hosted hunt
// applies the host's weather choice.
#include "SessionDoubles.h"
#include "hunt/HuntSessionConfig.h"
#include "main/KRSessionConfiguration.h"
#include "main/KRSessionRecord.h"
#include "platform/KRPathUtilities.h"
#include "resources/PathResolver.h"
#include "support/ChildProcess.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using Weather = KRGameConfiguration::WeatherConfig;
using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

struct SessionConfiguration : testing::Test {
    std::unique_ptr<krtest::DrivenProcess> driven;
    std::unique_ptr<KRSessionRecord> session;
    krtest::TempDirectory base;

    void SetUp() override { fresh(); }

    void fresh()
    {
        session = std::make_unique<KRSessionRecord>();
        driven = std::make_unique<krtest::DrivenProcess>();
        KRProcessRecord& process = driven->process;
        process.config.basePath = base.path().string() + "/";
        process.pathResolver = std::make_unique<PathResolver>(base.path().string());
        process.config.sun.dayLengthMinutes = 24.0f;
        krtest::writeFile(base / "maps" / "J.MAP", "map");
        krtest::writeFile(base / "maps" / "J.RSC", "rsc");
    }
    KRProcessRecord& process() { return driven->process; }
    std::string apply()
    {
        CaptureStdout();
        KRSessionConfiguration::apply(process(), *session);
        return GetCapturedStdout();
    }
    JoinServerConfig& join()
    {
        JoinServerConfig& join = process().handOver.join;
        join.joinSession = true;
        join.mapResourceId = "base://maps/J.MAP";
        join.rscResourceId = "base://maps/J.RSC";
        join.mapType = 3;
        join.hostAddress = "10.1.1.1";
        join.port = 29000;
        join.hostTimeOfDay = 2;
        join.playerName = "Ana";
        join.profileName = "ana-profile";
        join.outfit = "ghillie";
        return join;
    }
    HuntSessionConfig& menuHunt()
    {
        process().handOver.launchedFromMenu = true;
        HuntSessionConfig& hunt = process().handOver.hunt.emplace();
        hunt.mapFile = "maps/H.MAP";
        hunt.rscFile = "maps/H.RSC";
        hunt.mapType = 2;
        return hunt;
    }
};

TEST_F(SessionConfiguration, AJoinTakesTheHostsHuntAndOnlyARelayJoinTheHostsTimeOfDay)
{
    struct Case {
        const char* name;
        bool relay;
        std::int32_t huntHour;                 // -1: no hunt record
        std::int32_t expectedMapHour;          // the map record's time of day after the join
    };
    const std::vector<Case> cases = {
        {"through the relay the host's night", true, 0, KRGameConfiguration::MapConfig::Night},
        {"a direct join keeps the hunt's dawn", false, 0, KRGameConfiguration::MapConfig::Dusk},
        {"a direct join without a hunt record runs by day", false, -1, KRGameConfiguration::MapConfig::Day},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        JoinServerConfig& settings = join();
        if (c.relay) {
            settings.relayHost = "relay.example";
            settings.relayPort = 28970;
            settings.joinCode = "QWE123";
        }
        if (c.huntHour >= 0)
            process().handOver.hunt.emplace().timeOfDay = c.huntHour;
        process().config.spawns.emplace_back();
        const std::string out = apply();
        EXPECT_EQ(process().config.map.timeOfDay, c.expectedMapHour);
        EXPECT_EQ(out.find("[Join] Host time of day: 2\n") != std::string::npos, c.relay) << out;
        EXPECT_EQ(session->mapPath, (base / "maps" / "J.MAP").string());
        EXPECT_EQ(session->rscPath, (base / "maps" / "J.RSC").string());
        EXPECT_EQ(session->mapType, 3);
        EXPECT_TRUE(session->networkSession);
        EXPECT_FALSE(session->isHost);
        EXPECT_TRUE(process().config.spawns.empty());
        const auto& multiplayer = process().config.multiplayer;
        EXPECT_TRUE(multiplayer.enabled);
        EXPECT_FALSE(multiplayer.host);
        EXPECT_EQ(multiplayer.useRelay, c.relay);
        EXPECT_EQ(multiplayer.playerName, "Ana");
        EXPECT_TRUE(krtest::inOrder(out, {"[Join] Applying join server session config\n", "[Join] Map: \"",
                                          "[Join] Player: Ana (profile ana-profile), wearing ghillie\n",
                                          c.relay ? "[Join] Via relay relay.example:28970 with code QWE123\n"
                                                  : "[Join] Connecting to: 10.1.1.1:29000\n"}))
            << out;
    }
}

TEST_F(SessionConfiguration, AJoinTakesTheControlsOfTheMenusOptions)
{
    auto scripted = std::make_unique<krtest::ScriptedMenu>();
    scripted->options.controlsPreset = "Classic";
    scripted->options.mouseSensitivity = 0.5f;
    scripted->options.invertMouseY = true;
    process().menu = std::move(scripted);
    join();
    HuntSessionConfig& hunt = process().handOver.hunt.emplace();
    hunt.controlsPreset = "Modern";
    hunt.mapFile = "kept.map";
    const std::string out = apply();
    EXPECT_THAT(out, HasSubstr("[Join] Applied controls from options: preset=Classic\n"));
    EXPECT_THAT(out, HasSubstr("[Session] Input config applied: preset=Classic, sensitivity=0.5, invertY=1\n"));
    EXPECT_EQ(process().config.input.preset, "Classic");
    EXPECT_EQ(process().handOver.hunt->mapFile, "kept.map");
}

TEST_F(SessionConfiguration, AJoinsMapIdThatClimbsOutOfTheGamesFoldersResolvesToNothing)
{
    join().mapResourceId = "base://../../etc/passwd";
    apply();
    EXPECT_EQ(session->mapPath, "");
}

TEST_F(SessionConfiguration, AHostedHuntAppliesTheHostsWeatherChoice)
{
    struct Case {
        std::int32_t choice;
        float intensity;
        std::int32_t type;
        float expectedIntensity;
    };
    const std::vector<Case> cases = {
        {3, 0.01f, Weather::Snow, 0.05f}, {2, 2.0f, Weather::Rain, 1.0f}, {2, 0.4f, Weather::Rain, 0.4f},
        {1, 0.7f, Weather::None, 0.0f},   {0, 0.7f, Weather::Rain, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Weather weather;
        weather.type = Weather::Rain;
        weather.intensity = 0.3f;
        weather.patterns.emplace_back();
        KRSessionConfiguration::applyHostWeatherChoice(c.choice, c.intensity, weather);
        EXPECT_EQ(weather.type, c.type);
        EXPECT_FLOAT_EQ(weather.intensity, c.expectedIntensity);
        EXPECT_EQ(weather.patterns.empty(), c.choice != 0);
    }

    HuntSessionConfig& hunt = menuHunt();
    hunt.multiplayer = true;
    hunt.host = true;
    hunt.port = 30000;
    hunt.outfit = "camo";
    process().config.playerProfile.name = "Bo";
    process().config.multiplayer.hostSession.weather = KRHostSessionRules::WeatherChoice::Snow;
    process().config.multiplayer.hostSession.weatherIntensity = 2.0f;
    const std::string out = apply();
    EXPECT_EQ(session->weather.type, Weather::Snow);
    EXPECT_FLOAT_EQ(session->weather.intensity, 1.0f);
    EXPECT_THAT(out, HasSubstr("[Session] Multiplayer enabled as HOST 'Bo' on port 30000, wearing camo\n"));
    EXPECT_TRUE(process().config.multiplayer.enabled);
    EXPECT_TRUE(process().config.multiplayer.host);
}

TEST_F(SessionConfiguration, RainOffRunsAHuntDryButAJoinStillPreparesTheRainSound)
{
    krtest::writeFile(base / "game" / "audio" / "rain.wav", "RIFF");
    process().config.video.rainEnabled = false;
    process().config.configuredWeather.type = Weather::Rain;   // a hunt starts from config.json's weather
    process().config.configuredWeather.rainAmbient.clear();
    menuHunt();
    std::string out = apply();
    EXPECT_EQ(session->weather.type, Weather::None);
    EXPECT_FALSE(session->weather.fogEnabled);
    EXPECT_EQ(session->weather.rainAmbient, "");
    EXPECT_THAT(out, HasSubstr("[Weather] Rain suppressed by video.rainEnabled = false (session weather override)\n"));

    fresh();
    krtest::writeFile(base / "game" / "audio" / "rain.wav", "RIFF");
    process().config.video.rainEnabled = false;
    join();
    apply();
    EXPECT_THAT(session->weather.rainAmbient, HasSubstr("rain.wav"));
}

TEST_F(SessionConfiguration, TheTrophyRoomAnnouncesItsBannerMapAndTimeOfDay)
{
    process().config.map.trophyMode = true;
    process().config.map.map = "TROPHY.MAP";
    process().config.map.mapPath = "/maps/TROPHY \"1\".MAP";
    std::string out = apply();
    EXPECT_THAT(out, HasSubstr("[Trophy] Banner: (none)\n[Trophy] Map: \"/maps/TROPHY \\\"1\\\".MAP\"\n"));
    EXPECT_THAT(out, HasSubstr("[Trophy] Time of day: Day\n"));

    fresh();
    process().config.map.trophyMode = true;
    process().handOver.trophyBanner = "Hall of the Hunt";
    process().handOver.hunt.emplace().timeOfDay = 2;
    out = apply();
    EXPECT_THAT(out, HasSubstr("[Trophy] Banner: Hall of the Hunt\n"));
    EXPECT_THAT(out, HasSubstr("[Trophy] Time of day: Night\n"));
    EXPECT_EQ(process().config.map.timeOfDay, KRGameConfiguration::MapConfig::Night);
}

TEST_F(SessionConfiguration, AMenuHuntTakesItsMapTimeAndDayCycleAndAUserMapStaysInTheUserFolder)
{
    HuntSessionConfig& hunt = menuHunt();
    hunt.timeOfDay = 0;
    hunt.dayCyclesSet = true;
    hunt.dayCycles = true;
    hunt.controlsPreset = "Classic";
    hunt.mouseSensitivity = 2.5f;
    hunt.invertMouseY = true;
    process().config.dayCycles = false;
    process().config.map.routes["old"] = {};
    process().config.multiplayer.poacherAvatar.avatarAnimations.idle = "Poacher_idle";
    std::string out = apply();
    EXPECT_EQ(session->playerAvatar.avatarAnimations.idle, "Poacher_idle");
    EXPECT_THAT(session->mapPath, HasSubstr("H.MAP"));
    EXPECT_EQ(session->mapBasePath, process().config.basePath);
    EXPECT_EQ(session->mapType, 2);
    EXPECT_FLOAT_EQ(session->dayCycle, 24.0f);
    EXPECT_EQ(process().config.map.timeOfDay, KRGameConfiguration::MapConfig::Dusk);
    EXPECT_TRUE(process().config.map.routes.empty());
    EXPECT_EQ(process().config.input.preset, "Classic");
    EXPECT_TRUE(krtest::inOrder(out, {"[Hunt] Applying menu-launched hunt session config\n",
                                      "[Hunt] Map is built-in, base path: \"", "[Hunt] Map: \"",
                                      "[Hunt] Time of day: 1\n",
                                      "[Session] Weather for hunt: using map config/defaults (patterns=",
                                      "[Session] Input config applied: preset=Classic, sensitivity=2.5, invertY=1\n",
                                      "[Session] Multiplayer disabled\n"}))
        << out;

    // A hunt that leaves the day cycle to the configuration; a user map.
    fresh();
    HuntSessionConfig& user = menuHunt();
    user.isUserDir = true;
    user.mapFile = "MY.MAP";
    user.rscFile = "MY.RSC";
    process().config.dayCycles = false;
    out = apply();
    const std::filesystem::path userFolder = KRPathUtilities::getUserDataDirectory();
    EXPECT_EQ(session->mapPath, (userFolder / "MY.MAP").string());
    EXPECT_EQ(session->rscPath, (userFolder / "MY.RSC").string());
    EXPECT_EQ(session->mapBasePath, userFolder.string());
    EXPECT_FLOAT_EQ(session->dayCycle, 0.0f);
    EXPECT_THAT(out, HasSubstr("[Hunt] Map is user, base path: "));
}

TEST_F(SessionConfiguration, TheEditorOpensItsMapByDayAndAHuntNotFromTheMenuKeepsTheConfiguredMap)
{
    HuntSessionConfig& hunt = menuHunt();
    process().handOver.mapEditor = true;
    process().config.map.timeOfDay = KRGameConfiguration::MapConfig::Night;
    std::string out = apply();
    EXPECT_TRUE(process().config.map.editorMode);
    EXPECT_EQ(process().config.map.timeOfDay, KRGameConfiguration::MapConfig::Day);
    EXPECT_THAT(session->mapPath, HasSubstr("H.MAP"));
    EXPECT_TRUE(krtest::inOrder(out, {"[Editor] Applying map editor session config\n", "[Editor] Map is built-in",
                                      "[Editor] Map: \""}))
        << out;
    (void)hunt;

    fresh();
    menuHunt();
    process().handOver.launchedFromMenu = false;
    process().config.map.map = "CONF.MAP";
    process().config.map.mapPath = "/conf/CONF.MAP";
    out = apply();
    EXPECT_EQ(session->mapPath, "/conf/CONF.MAP");
    EXPECT_THAT(out, ::testing::Not(HasSubstr("[Hunt] Applying")));
}

} // namespace
