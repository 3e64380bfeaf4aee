#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/KRHostSessionPresets.h"
#include "config/KRHostSessionRules.h"

using nlohmann::json;
using testing::ElementsAre;

namespace {

json entry(json id, json name, json session)
{
    return {{"id", std::move(id)}, {"name", std::move(name)}, {"session", std::move(session)}};
}

std::vector<std::string> idsOf(const std::vector<KRHostSessionPreset>& presets)
{
    std::vector<std::string> ids;
    for (const KRHostSessionPreset& preset : presets) ids.push_back(preset.id);
    return ids;
}

TEST(KRHostSessionPresets, IdsAndMissionsTakeTheNamespace)
{
    const json presets = json::array({entry("hunt", "Hunt", {{"mission", "m1"}}),
                                      entry("other", "Other", {{"mission", "other.m1"}})});
    const auto canonical = KRHostSessionPresets::parse(presets, "CANONICAL", "", nullptr);
    ASSERT_EQ(canonical.size(), 2u);
    EXPECT_EQ(canonical[0].id, "CANONICAL.hunt");
    EXPECT_EQ(canonical[0].session["mission"], "CANONICAL.m1");
    EXPECT_EQ(canonical[1].session["mission"], "other.m1");
    EXPECT_FALSE(canonical[0].saved);

    const auto bare = KRHostSessionPresets::parse(presets, "", "", nullptr);
    EXPECT_EQ(bare[0].id, "hunt");
    EXPECT_EQ(bare[0].session["mission"], "m1");

    const auto fromMod = KRHostSessionPresets::parse(presets, "swamp", "swamp-mod", nullptr);
    EXPECT_EQ(fromMod[0].id, "swamp.hunt");
    EXPECT_EQ(fromMod[0].source, "swamp-mod");
}

TEST(KRHostSessionPresets, BadEntriesAreSkippedWithAWarningEach)
{
    const json presets = json::array({
        {{"id", "nosession"}, {"name", "N"}},
        entry("arraysession", "A", json::array()),
        entry("", "Named only", json::object()),
        42,
        entry(7, "Numbered", json::object()),
        {{"id", "described"}, {"name", "D"}, {"description", false}, {"session", json::object()}},
        entry("badbots", "B", {{"bots", {{"skill", 3}}}}),
        entry("good", "Good", {{"timeOfDay", "dawn"}}),
    });
    std::vector<std::string> warnings;
    std::vector<KRHostSessionPreset> presetsRead;
    ASSERT_NO_THROW(presetsRead = KRHostSessionPresets::parse(presets, "CANONICAL", "", &warnings));
    EXPECT_THAT(idsOf(presetsRead), ElementsAre("CANONICAL.good"));
    EXPECT_EQ(presetsRead[0].timeOfDay(), "dawn");
    EXPECT_THAT(warnings,
                ElementsAre("host preset 'nosession' needs an id, a name and a session object; skipped",
                            "host preset 'arraysession' needs an id, a name and a session object; skipped",
                            "host preset 'Named only' needs an id, a name and a session object; skipped",
                            "host preset 'Numbered': \"id\" must be a text; skipped",
                            "host preset 'described': \"description\" must be a text; skipped",
                            "host preset 'badbots': \"bots\".\"skill\" must be a text; the computer hunter rules "
                            "are left out; skipped"));
    EXPECT_TRUE(KRHostSessionPresets::parse(json::object(), "CANONICAL", "", &warnings).empty());
}

TEST(KRHostSessionPresets, TimeOfDayIsOneOfThreeWords)
{
    const std::pair<json, std::string> cases[] = {{"day", "day"}, {"night", "night"}, {"dawn", "dawn"},
                                                  {"Dusk", ""},   {"Night", ""},      {1, ""}};
    for (const auto& [value, expected] : cases) {
        KRHostSessionPreset preset;
        preset.session = {{"timeOfDay", value}};
        EXPECT_EQ(preset.timeOfDay(), expected) << value;
    }
}

TEST(KRHostSessionPresets, SavedPresetsAreNumberedAmongThoseAccepted)
{
    const json saved = json::array({{{"name", "A"}, {"session", json::object()}},
                                    {{"name", ""}, {"session", json::object()}},
                                    {{"name", 5}, {"session", json::object()}},
                                    {{"name", "NoSession"}},
                                    "text",
                                    {{"name", "B"}, {"session", {{"weather", "rain"}}}, {"extra", 1}}});
    const auto presets = KRHostSessionPresets::parseSaved(saved);
    EXPECT_THAT(idsOf(presets), ElementsAre("user.0", "user.1"));
    EXPECT_EQ(presets[1].name, "B");
    EXPECT_TRUE(presets[1].saved);
    EXPECT_TRUE(KRHostSessionPresets::parseSaved(json::object()).empty());
}

TEST(KRHostSessionPresets, OnlySavedPresetsAreWrittenAndTheyRoundTrip)
{
    std::vector<KRHostSessionPreset> all =
        KRHostSessionPresets::parse(json::array({entry("hunt", "Hunt", json::object())}), "CANONICAL", "", nullptr);
    const json saved = json::array({{{"name", "Mine"}, {"session", {{"weather", "snow"}}}},
                                    {{"name", "Night"}, {"session", {{"timeOfDay", "night"}}}}});
    for (KRHostSessionPreset& preset : KRHostSessionPresets::parseSaved(saved)) all.push_back(std::move(preset));

    const json written = KRHostSessionPresets::toSaved(all);
    EXPECT_EQ(written, saved);
    const auto again = KRHostSessionPresets::parseSaved(json::parse(written.dump()));
    EXPECT_THAT(idsOf(again), ElementsAre("user.0", "user.1"));
    EXPECT_EQ(again[1].session, saved[1]["session"]);
    EXPECT_EQ(KRHostSessionPresets::toSaved({}), json::array());
}

TEST(KRHostSessionPresets, SessionFromWritesTheRulesAndTheTimeOfDay)
{
    KRHostSessionRules rules;
    rules.weather = KRHostSessionRules::WeatherChoice::Snow;
    const json plain = KRHostSessionPresets::sessionFrom(rules, "");
    EXPECT_FALSE(plain.contains("timeOfDay"));
    EXPECT_EQ(plain["weather"], "snow");
    EXPECT_EQ(KRHostSessionRules::fromJson(plain), rules);

    const json night = KRHostSessionPresets::sessionFrom(rules, "night");
    EXPECT_EQ(night["timeOfDay"], "night");
}

} // namespace
