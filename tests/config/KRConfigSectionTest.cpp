#include "config/core/KRConfigSection.h"

#include <climits>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

struct IntCase {
    json value;
    std::int32_t expected;
};

TEST(ConfigSection, IntegersAcceptAnyNumberAndBooleansAndHoldTheRangeBeforeConverting)
{
    const IntCase cases[] = {
        {7, 7},
        {7.9, 7},                       // truncated toward zero
        {-7.9, -7},
        {true, 1},
        {false, 0},
        {1e30, INT32_MAX},              // held to the range before the conversion
        {-1e30, INT32_MIN},
        {json(std::uint64_t(18446744073709551615ull)), INT32_MAX},
    };
    for (const IntCase& c : cases) {
        const json object = {{"count", c.value}};
        std::int32_t member = -5;
        KRConfigSection(object, "section").read("count", member);
        EXPECT_EQ(member, c.expected) << c.value.dump();
    }
}

TEST(ConfigSection, ClampedReadsHoldHugeValuesWithoutOverflow)
{
    const json object = {{"steps", 1e30}, {"scale", -1e300}, {"kept", 3}};
    std::int32_t steps = 0;
    float scale = 1.0f;
    const KRConfigSection s(object, "video");
    s.read("steps", steps, 4, 32);
    s.read("scale", scale, 0.5f, 1.0f);
    EXPECT_EQ(steps, 32);
    EXPECT_EQ(scale, 0.5f);
    std::int32_t absent = 9;
    s.read("missing", absent, 1, 4);
    EXPECT_EQ(absent, 9) << "an absent key keeps the member, unclamped";
}

TEST(ConfigSection, AWronglyTypedValueNamesTheKeysWholePath)
{
    const json object = {{"width", "wide"}, {"vsync", 1}, {"name", 3}, {"gamma", nullptr}};
    const KRConfigSection s(object, "video");
    std::int32_t width = 0;
    bool vsync = false;
    std::string name;
    float gamma = 0;
    struct Case {
        std::function<void()> read;
        const char* message;
    };
    const Case cases[] = {
        {[&] { s.read("width", width); }, "video.width: type must be number, but is string"},
        {[&] { s.read("vsync", vsync); }, "video.vsync: type must be boolean, but is number"},
        {[&] { s.read("name", name); }, "video.name: type must be string, but is number"},
        {[&] { s.read("gamma", gamma); }, "video.gamma: type must be number, but is null"},
    };
    for (const Case& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const KRConfigTypeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ConfigSection, ReadsWhenOfTheirTypeIgnoreEveryOtherType)
{
    const json object = {{"flag", 1}, {"number", "2"}, {"text", false}, {"good", 0.25}};
    const KRConfigSection s(object, "x");
    bool flag = true;
    float number = 5.0f;
    std::string text = "kept";
    EXPECT_FALSE(s.readIfBool("flag", flag));
    EXPECT_FALSE(s.readIfNumber("number", number));
    EXPECT_FALSE(s.readIfString("text", text));
    EXPECT_TRUE(flag);
    EXPECT_EQ(number, 5.0f);
    EXPECT_EQ(text, "kept");
    EXPECT_TRUE(s.readIfNumber("good", number, 0.5f, 1.0f));
    EXPECT_EQ(number, 0.5f);
}

TEST(ConfigSection, SectionsAreFoundOnlyWhenTheyAreObjects)
{
    const json document = {{"video", json::array()}, {"map", {{"weather", {{"type", "rain"}}}}}};
    EXPECT_FALSE(KRConfigSection::find(document, "video", "video"));
    EXPECT_FALSE(KRConfigSection::find(json::array(), "map", "map"));
    const auto map = KRConfigSection::find(document, "map", "map");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->child("weather")->path(), "map.weather");
}

} // namespace
