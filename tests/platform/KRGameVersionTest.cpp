#include "platform/KRGameVersion.h"

#include <gtest/gtest.h>

TEST(KRGameVersion, ParsesBuildNumbers)
{
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"931", 931},          {"v931", 931},           {"V931", 931},        {"  \tv931", 931},
        {"931-beta.2", 931},   {"931 anything", 931},   {"931\n", 931},       {"931.2", 0},
        {"931a", 0},           {"v", 0},                {"", 0},              {" \t ", 0},
        {"vv931", 0},          {"-931", 0},             {"999999999", 999999999},
        {"1000000000", 0},     {"v-1", 0},              {"931\xC2\xA0", 0},   {std::string("93\0", 3), 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(KRGameVersion::parse(text), expected) << '"' << text << '"';
    }
}

TEST(KRGameVersion, WritesBuildsForLogsAndPlayers)
{
    EXPECT_EQ(KRGameVersion::label(0), "0.5.1 (built from source)");
    EXPECT_EQ(KRGameVersion::label(931), "0.5.1 (build 931)");
    EXPECT_EQ(KRGameVersion::describe(0), "a build from source");
    EXPECT_EQ(KRGameVersion::describe(931), "v931");
}
