#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/KRMissionEntries.h"

using nlohmann::json;
using testing::ElementsAre;

namespace {

const json kHunt = {{"id", "hunt1"}, {"name", "First hunt"}, {"script", "scripts/hunt1.lua"}};

std::string underBase(const std::string& path)
{
    return "/game/" + path;
}

TEST(MissionList, BadEntriesAreSkippedWithAWarningEachInOrder)
{
    const json missions = json::array({3, {{"name", "No id"}}, {{"id", "noname"}, {"script", "s.lua"}},
                                       {{"id", "noscript"}, {"name", "N"}}, kHunt});
    std::vector<std::string> warnings;
    const auto read = scripting::parseMissions(missions, "CANONICAL", "", underBase, warnings);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, "CANONICAL.hunt1");
    EXPECT_EQ(read[0].script, "/game/scripts/hunt1.lua");
    EXPECT_THAT(warnings, ElementsAre("mission entry is not an object, skipping", "mission missing 'id', skipping",
                                      "mission 'noname' missing 'name', skipping",
                                      "mission 'noscript' missing 'script', skipping"));
}

TEST(MissionList, WronglyTypedTextsSkipTheEntryWithoutThrowing)
{
    const json missions = json::array({{{"id", 5}, {"name", "N"}, {"script", "s.lua"}},
                                       {{"id", "named"}, {"name", json::array()}, {"script", "s.lua"}},
                                       {{"id", "scripted"}, {"name", "S"}, {"script", 9}},
                                       {{"id", "described"}, {"name", "D"}, {"script", "s.lua"}, {"description", false}},
                                       kHunt});
    std::vector<std::string> warnings;
    std::vector<ConfigMission> read;
    ASSERT_NO_THROW(read = scripting::parseMissions(missions, "swamp", "swamp-mod", nullptr, warnings));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].id, "swamp.hunt1");
    EXPECT_EQ(read[0].source, "swamp-mod");
    EXPECT_THAT(warnings, ElementsAre("mission entry: 'id' is not a text, skipping",
                                      "mission 'named': 'name' is not a text, skipping",
                                      "mission 'scripted': 'script' is not a text, skipping",
                                      "mission 'described': 'description' is not a text, skipping"));
}

TEST(MissionList, NamespaceIsAlwaysPrefixedButWarningsUseTheWrittenId)
{
    std::vector<std::string> warnings;
    json entry = kHunt;
    entry["files"] = {"maps/a.map", "", 3};
    const auto bare = scripting::parseMissions(json::array({entry}), "", "", nullptr, warnings);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].id, ".hunt1");
    EXPECT_EQ(bare[0].script, "scripts/hunt1.lua");      // no resolver: kept as written
    EXPECT_EQ(bare[0].files, std::vector<std::string>{"maps/a.map"});
    EXPECT_THAT(warnings, ElementsAre("mission 'hunt1' lists a file that is not a path; skipped",
                                      "mission 'hunt1' lists a file that is not a path; skipped"));
}

TEST(MissionList, EveryFieldIsTakenAndPathsResolved)
{
    json entry = kHunt;
    entry["description"] = "Track the stag";
    entry["files"] = {"maps/a.map", "images/b.png"};
    entry["ignored"] = true;
    std::vector<std::string> warnings;
    const auto read = scripting::parseMissions(json::array({entry}), "CANONICAL", "", underBase, warnings);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], (ConfigMission{"CANONICAL.hunt1", "First hunt", "Track the stag", "/game/scripts/hunt1.lua", "",
                                      {"/game/maps/a.map", "/game/images/b.png"}}));
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(scripting::parseMissions(json::object(), "CANONICAL", "", underBase, warnings).empty());
}

} // namespace
