#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"
#include "config/KRMultiplayerSection.h"
#include "ConfigTestFiles.h"

using nlohmann::json;
using testing::HasSubstr;
using MultiplayerConfig = KRMultiplayerSection::MultiplayerConfig;

namespace {

MultiplayerConfig readSection(const json& section, std::string* printed = nullptr)
{
    MultiplayerConfig record;
    const std::string out = configtest::captured([&] { KRMultiplayerSection::read({{"multiplayer", section}}, record); });
    if (printed) *printed = out;
    return record;
}

TEST(KRMultiplayerSection, DefaultRecordWritesTheFixedKeysOnly)
{
    const json written = KRMultiplayerSection::write(MultiplayerConfig());
    EXPECT_EQ(written["relay"], MultiplayerConfig::kDefaultRelay);
    EXPECT_EQ(written["address"], "localhost");
    EXPECT_EQ(written["port"], 28960);
    EXPECT_TRUE(written["port"].is_number_unsigned());
    EXPECT_EQ(written["relayPort"], 28970);
    EXPECT_EQ(written["voicePort"], 28975);
    EXPECT_EQ(written["poacherNames"].size(), 24u);
    EXPECT_EQ(written["poacherNames"][0], "Zane");
    EXPECT_EQ(written["poacherNames"][23], "Riva");
    EXPECT_EQ(written["remoteConsole"], (json{{"enabled", false}, {"authorizedKeys", json::array()}}));
    EXPECT_EQ(written["moderation"]["identityGraceSeconds"], 90);
    for (const char* absent : {"maxPlayers", "joinCode", "bundleUrl", "relaySendRateKB", "serveFiles", "minClientVersion",
                               "admitDevBuilds", "savedPresets", "trustedVoiceServices", "trustedBundleHosts"})
        EXPECT_FALSE(written.contains(absent)) << absent;
    EXPECT_EQ(written["respawnSeconds"], 10.0);   // the host session rules sit beside the section's own keys
}

TEST(KRMultiplayerSection, MissingSectionChangesNothing)
{
    MultiplayerConfig record;
    record.port = 4000;
    KRMultiplayerSection::read(json::object(), record);
    KRMultiplayerSection::read({{"multiplayer", "on"}}, record);
    EXPECT_EQ(record.port, 4000);
}

TEST(KRMultiplayerSection, NumbersAreHeldToTheirRanges)
{
    struct Case {
        const char* key;
        json value;
        std::function<double(const MultiplayerConfig&)> member;
        double expected;
    };
    const auto maxPlayers = [](const MultiplayerConfig& m) { return m.maxPlayers; };
    const auto sendRate = [](const MultiplayerConfig& m) { return m.relaySendRateKB; };
    const auto voicePort = [](const MultiplayerConfig& m) { return m.voicePort; };
    const auto voiceRange = [](const MultiplayerConfig& m) { return m.voiceRange; };
    const auto rotation = [](const MultiplayerConfig& m) { return m.mapRotationMinutes; };
    const Case cases[] = {
        {"maxPlayers", 1, maxPlayers, 2},          {"maxPlayers", 100, maxPlayers, 64},
        {"maxPlayers", 12, maxPlayers, 12},        {"relaySendRateKB", -5, sendRate, 0},
        {"relaySendRateKB", 0.5, sendRate, 0},     {"relaySendRateKB", 10, sendRate, 64},
        {"relaySendRateKB", 200000, sendRate, 102400}, {"relaySendRateKB", 512, sendRate, 512},
        {"voicePort", 0, voicePort, 1},            {"voicePort", 70000, voicePort, 65535},
        {"voiceRange", 1000, voiceRange, 400},     {"voiceRange", 1, voiceRange, 5},
        {"mapRotationMinutes", -5, rotation, 0},   {"mapRotationMinutes", 15, rotation, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.member(readSection({{c.key, c.value}})), c.expected) << c.key << " " << c.value;

    const MultiplayerConfig moderated =
        readSection({{"moderation", {{"identityGraceSeconds", 5}, {"addressBanDays", 9999}}}});
    EXPECT_EQ(moderated.moderation.identityGraceSeconds, 30);
    EXPECT_EQ(moderated.moderation.addressBanDays, 3650);
}

TEST(KRMultiplayerSection, PortsOutsideSixteenBitsAreRefusedWithAMessage)
{
    struct Case {
        json value;
        std::uint16_t port;
        bool refused;
    } const cases[] = {{65536, 28960, true}, {70000, 28960, true}, {-1, 28960, true}, {0, 28960, true},
                       {1e12, 28960, true},  {1, 1, false},        {65535, 65535, false}, {30000.7, 30000, false}};
    for (const Case& c : cases) {
        std::string printed;
        const MultiplayerConfig record = readSection({{"port", c.value}, {"relayPort", c.value}}, &printed);
        const std::uint16_t relayPort = c.refused ? MultiplayerConfig::kDefaultRelayPort : c.port;
        EXPECT_EQ(record.port, c.port) << c.value;
        EXPECT_EQ(record.relayPort, relayPort) << c.value;
        if (c.refused) {
            EXPECT_THAT(printed, HasSubstr("[Config] multiplayer.port " + c.value.dump() +
                                           " is not a port (1 to 65535); keeping 28960\n"));
            EXPECT_THAT(printed, HasSubstr("[Config] multiplayer.relayPort " + c.value.dump() +
                                           " is not a port (1 to 65535); keeping 28970\n"));
        } else {
            EXPECT_THAT(printed, testing::Not(HasSubstr("is not a port")));
        }
    }
}

TEST(KRMultiplayerSection, WronglyTypedValuesNameTheirKey)
{
    const std::pair<json, std::string> cases[] = {
        {{{"enabled", "yes"}}, "multiplayer.enabled"},
        {{{"port", "28960"}}, "multiplayer.port"},
        {{{"voiceRange", "far"}}, "multiplayer.voiceRange"},
        {{{"moderation", {{"banFile", 3}}}}, "multiplayer.moderation.banFile"},
        {{{"remoteConsole", {{"enabled", 1}}}}, "multiplayer.remoteConsole.enabled"},
    };
    for (const auto& [section, key] : cases) {
        MultiplayerConfig record;
        try {
            KRMultiplayerSection::read({{"multiplayer", section}}, record);
            ADD_FAILURE() << "no error for " << section;
        } catch (const KRConfigTypeError& e) {
            EXPECT_THAT(e.what(), testing::StartsWith(key + ":"));
        }
    }
}

TEST(KRMultiplayerSection, MinimumClientVersionTakesNumbersAndVersionTexts)
{
    const std::pair<json, std::uint32_t> cases[] = {{931, 931}, {-5, 0}, {"v940", 940}, {"931-beta", 931},
                                                    {"none", 0}, {true, 0}, {json::array(), 0}, {1e20, 4294967295u}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(readSection({{"minClientVersion", value}}).minClientVersion, expected) << value;

    MultiplayerConfig record;
    record.minClientVersion = 77;
    KRMultiplayerSection::read({{"multiplayer", json::object()}}, record);
    EXPECT_EQ(record.minClientVersion, 77u);
}

TEST(KRMultiplayerSection, ListsKeepTheirUsableEntries)
{
    MultiplayerConfig record;
    record.trustedVoiceServices = {"old.example"};
    KRMultiplayerSection::read({{"multiplayer",
                                 {{"trustedBundleHosts", {"a.example", "", 4, "b.example"}},
                                  {"poacherNames", {"", 5}},
                                  {"remoteConsole", {{"authorizedKeys", {"k1", "", 3}}}}}}},
                               record);
    EXPECT_TRUE(record.trustedVoiceServices.empty());
    EXPECT_EQ(record.trustedBundleHosts, (std::vector<std::string>{"a.example", "b.example"}));
    EXPECT_EQ(record.poacherNames.size(), 24u);   // nothing usable: the names stay
    EXPECT_EQ(record.remoteConsole.authorizedKeys, (std::vector<std::string>{"k1", ""}));
    EXPECT_EQ(readSection({{"poacherNames", {"Ada", "", "Bo"}}}).poacherNames, (std::vector<std::string>{"Ada", "Bo"}));
}

TEST(KRMultiplayerSection, MistypedBotTextsAreReportedAndTheBotsLeftOut)
{
    std::string printed;
    const MultiplayerConfig record = readSection({{"bots", {{"poachers", false}}}, {"weather", "rain"}}, &printed);
    EXPECT_FALSE(record.hostSession.bots);
    EXPECT_EQ(record.hostSession.weather, KRHostSessionRules::WeatherChoice::Rain);
    EXPECT_THAT(printed, HasSubstr("[Config] multiplayer: \"bots\".\"poachers\" must be a text"));
}

TEST(KRMultiplayerSection, LoadLineNamesTheRole)
{
    std::string printed;
    readSection({{"enabled", true}, {"address", "10.0.0.2"}, {"port", 4000}}, &printed);
    EXPECT_THAT(printed, HasSubstr("[Network] Multiplayer config loaded: enabled, joining 10.0.0.2:4000\n"));
    readSection({{"host", true}, {"debug", true}}, &printed);
    EXPECT_THAT(printed, HasSubstr("[Network] Multiplayer config loaded: disabled, hosting:28960, debug enabled\n"));
}

MultiplayerConfig everyMemberChanged()
{
    MultiplayerConfig m;
    m.enabled = true;
    m.host = true;
    m.debug = true;
    m.address = "192.168.1.9";
    m.port = 5000;
    m.relay = "relay.example";
    m.relayPort = 5001;
    m.useRelay = false;
    m.mapRotationMinutes = 20;
    m.hostSession.weather = KRHostSessionRules::WeatherChoice::Snow;
    m.hostSession.bots = KRHostBotRules();
    m.hostSession.mission = "CANONICAL.escape";
    m.savedPresets = KRHostSessionPresets::parseSaved(json::array({{{"name", "Mine"}, {"session", {{"density", "low"}}}}}));
    m.voiceChat = false;
    m.voiceService = "voice.example";
    m.voicePort = 5002;
    m.voiceRange = 80.5f;
    m.trustedVoiceServices = {"voice.example"};
    m.trustedBundleHosts = {"cdn.example"};
    m.remoteConsole = {true, {"key-a", "key-b"}};
    m.moderation = {"bans.txt", true, 120, 30, "guard.example"};
    m.playerName = "Ann";
    m.poacherNames = {"Ada", "Bo"};
    return m;
}

TEST(KRMultiplayerSection, WrittenSectionReadsBackToTheSameRecord)
{
    const MultiplayerConfig original = everyMemberChanged();
    const json written = KRMultiplayerSection::write(original);
    EXPECT_EQ(written["savedPresets"], (json::array({{{"name", "Mine"}, {"session", {{"density", "low"}}}}})));
    const MultiplayerConfig read = readSection(json::parse(written.dump()));
    EXPECT_EQ(read, original);
}

TEST(KRMultiplayerSection, HostSessionPatchSetsItsKeysAndKeepsTheRest)
{
    json document = {{"basePath", "runtime/vkr/"},
                     {"multiplayer", {{"address", "far.example"}, {"savedPresets", {{{"name", "Old"}, {"session", json::object()}}}},
                                      {"density", "high"}}}};
    MultiplayerConfig m;
    m.maxPlayers = 16;
    m.voiceChat = false;
    m.voiceRange = 60.0f;
    m.mapRotationMinutes = -5;
    m.hostSession.playerDamage = KRHostSessionRules::PlayerDamage::Share;
    KRMultiplayerSection::patchHostSession(document, m, {1.5f, -0.5f, false});

    const json& section = document["multiplayer"];
    EXPECT_EQ(section["address"], "far.example");
    EXPECT_FALSE(section.contains("savedPresets"));
    EXPECT_FALSE(section.contains("density"));
    EXPECT_EQ(section["playerDamage"], "share");
    EXPECT_EQ(section["maxPlayers"], 16);
    EXPECT_EQ(section["voiceChat"], false);
    EXPECT_EQ(section["voiceRange"], 60.0);
    EXPECT_EQ(section["mapRotationMinutes"], 0);
    EXPECT_EQ(document["difficulty"], (json{{"aiAggression", 1.5}, {"aiSensitivity", -0.5}}));
    EXPECT_EQ(document["engagement"], (json{{"enabled", false}}));
    EXPECT_EQ(document["basePath"], "runtime/vkr/");

    m.savedPresets = KRHostSessionPresets::parseSaved(json::array({{{"name", "New"}, {"session", json::object()}}}));
    json notObjects = {{"multiplayer", 3}, {"difficulty", "hard"}, {"engagement", json::array()}};
    KRMultiplayerSection::patchHostSession(notObjects, m, {});
    EXPECT_EQ(notObjects["multiplayer"]["savedPresets"][0]["name"], "New");
    EXPECT_TRUE(notObjects["difficulty"].is_object());
    EXPECT_TRUE(notObjects["engagement"]["enabled"].get<bool>());
}

} // namespace
