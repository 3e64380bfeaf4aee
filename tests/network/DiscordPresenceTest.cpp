// The rich presence's activities: what each moment shows, texts cut for the client, the same hunt
// keeping its start, nothing while switched off, and the mod a hunt's load mode names.
#include <gtest/gtest.h>

#include "mods/KRModInfo.h"
#include "network/KRDiscordPresence.h"
#include "support/TempDirectory.h"

namespace {

using Activity = KRDiscordPresence::Activity;

TEST(DiscordPresence, EachMomentShowsItsActivityAndTheSameHuntKeepsItsStart)
{
    KRModInfo isle;
    isle.name = "Isle of Fangs";
    isle.path = "/home/ann/.local/share/Tarvok/mods/isle";
    isle.loaded = true;
    const std::vector<KRModInfo> mods = {isle};
    bool enabled = true;
    std::int64_t now = 1000;
    KRDiscordPresence presence({"app", &mods, [&enabled] { return enabled; }}, [&now] { return now; });

    presence.inMenu();
    EXPECT_EQ(presence.current(), (Activity{"In the menus", "", 0}));
    presence.waitingForHunt();
    EXPECT_EQ(presence.current(), (Activity{"Waiting for the next hunt", "Multiplayer", 0}));
    presence.hunting("Fang Bay", "mods/isle", false);
    EXPECT_EQ(presence.current(), (Activity{"Hunting on Fang Bay", "Isle of Fangs \xC2\xB7 Solo", 1000}));
    const std::uint64_t changes = presence.generation();
    now = 2000;
    presence.hunting("Fang Bay", "mods/isle", false);
    EXPECT_EQ(presence.current().start, 1000) << "the same hunt keeps its elapsed time";
    EXPECT_EQ(presence.generation(), changes);
    presence.hunting("", "all", true);
    EXPECT_EQ(presence.current(), (Activity{"Hunting", "Multiplayer", 2000}));

    // Switched off (a server, a headless run or the configuration), nothing is shown.
    enabled = false;
    presence.inMenu();
    EXPECT_EQ(presence.current(), Activity{});

    // Without an application id the presence does nothing at all.
    KRDiscordPresence silent({"", &mods, [] { return true; }});
    silent.inMenu();
    EXPECT_EQ(silent.generation(), 0u);
}

TEST(DiscordPresence, TextsAreCutForTheClientNeverInsideAUtf8Sequence)
{
    struct Case {
        const char* name;
        std::string text;
        std::string fitted;
    };
    const std::string dots(126, '.');
    const std::vector<Case> cases = {
        {"short enough", "Hunting", "Hunting"},
        {"one byte is nothing", "H", ""},
        {"129 plain bytes keep 128", std::string(129, 'a'), std::string(128, 'a')},
        {"a middle dot across the cut goes whole", dots + "a\xC2\xB7" + "b", dots + "a"},
        {"a middle dot ending at the cut stays", dots + "\xC2\xB7" + "b", dots + "\xC2\xB7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KRDiscordPresence::fit(c.text), c.fitted);
    }
}

TEST(DiscordPresence, ALoadModeNamesItsModByFolderOrTheLegacyGamesProvider)
{
    krtest::TempDirectory folder;
    std::filesystem::create_directories(folder / "legacy" / "maps" / "v2");
    KRModInfo legacy;
    legacy.name = "Legacy Data";
    legacy.path = (folder / "legacy").string();
    legacy.loaded = true;
    legacy.canonicalProvider = true;
    KRModInfo broken = legacy;
    broken.name = "Broken";
    broken.loaded = false;
    KRModInfo isle;
    isle.name = "Isle";
    isle.path = "/mods/isle/";
    isle.loaded = true;
    const std::vector<KRModInfo> mods = {broken, legacy, isle};
    struct Case {
        const char* mode;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"", ""}, {"all", ""}, {"v2", "Legacy Data"}, {"v1", ""},
                                           {"/mods/isle/", "Isle"}, {"elsewhere/isle", "Isle"}, {"selected", ""}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(KRDiscordPresence::modNameForLoadMode(c.mode, mods), c.name);
    }
}

} // namespace
