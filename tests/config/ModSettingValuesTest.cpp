#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mods/core/KRModSettings.h"

using nlohmann::json;

namespace {

ConfigModSettings declaredSettings()
{
    ConfigModSettings mod;
    mod.modFolder = "swamp";
    std::vector<std::string> warnings;
    mod.settings = scripting::parseModSettings(
        json::array({{{"id", "night"}, {"type", "toggle"}, {"default", false}},
                     {{"id", "call"}, {"type", "key"}, {"default", "F"}},
                     {{"id", "level"}, {"type", "choice"}, {"options", {"easy", "hard"}}, {"default", "easy"}}}),
        &warnings);
    EXPECT_TRUE(warnings.empty());
    return mod;
}

TEST(ModSettingValues, EffectiveValueIsTheStoredOneWhenItFitsElseTheDefault)
{
    const ConfigModSettings mod = declaredSettings();
    struct Case {
        const char* setting;
        json stored;   // null: nothing stored
        json effective;
    } const cases[] = {
        {"night", nullptr, false},
        {"night", true, true},
        {"night", "true", false},
        {"call", "G", {{"primary", "G"}}},
        {"call", {{"primary", "H"}, {"secondary", "J"}}, {{"primary", "H"}, {"secondary", "J"}}},
        {"call", 5, {{"primary", "F"}}},
        {"level", "hard", "hard"},
        {"level", "insane", "easy"},
        {"missing", true, nullptr},
    };
    for (const Case& c : cases) {
        scripting::ModSettingValues values;
        if (!c.stored.is_null()) values["swamp"][c.setting] = c.stored;
        EXPECT_EQ(scripting::effectiveModSettingValue(mod, values, c.setting), c.effective) << c.setting << " " << c.stored;
    }
    scripting::ModSettingValues otherMod;
    otherMod["forest"]["night"] = true;
    EXPECT_EQ(scripting::effectiveModSettingValue(mod, otherMod, "night"), false);
}

TEST(ModSettingValues, ChoiceWithoutOptionsFitsNothing)
{
    ConfigModSetting choice;
    choice.type = ConfigModSetting::Type::Choice;
    EXPECT_FALSE(scripting::modSettingValueFits(choice, ""));
    ConfigModSetting unknown;
    unknown.type = static_cast<ConfigModSetting::Type>(9);
    EXPECT_FALSE(scripting::modSettingValueFits(unknown, true));
}

TEST(ModSettingValues, ReadingKeepsObjectEntriesAsRead)
{
    const json document = {{"mods", {{"swamp", {{"night", "true"}, {"level", "hard"}}}, {"broken", 4}, {"empty", json::object()}}}};
    const scripting::ModSettingValues values = scripting::parseModSettingValues(document);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.at("swamp").at("night"), "true");
    EXPECT_TRUE(values.at("empty").empty());
    EXPECT_FALSE(values.contains("broken"));

    for (const json& without : {json::object(), json{{"mods", "x"}}, json::array()})
        EXPECT_TRUE(scripting::parseModSettingValues(without).empty()) << without;
}

TEST(ModSettingValues, WritingLeavesOutEmptyEntriesAndRoundTrips)
{
    const json mods = {{"swamp", {{"night", true}, {"call", {{"primary", "G"}}}}}, {"forest", {{"level", "x"}}}};
    scripting::ModSettingValues values = scripting::parseModSettingValues({{"mods", mods}});
    values["empty"];
    EXPECT_EQ(scripting::serializeModSettingValues(values), mods);
    EXPECT_EQ(scripting::serializeModSettingValues({}), json::object());
}

} // namespace
