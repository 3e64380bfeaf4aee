#include "config/KRInputSection.h"

#include <nlohmann/json.hpp>

#include "config/core/KRConfigSection.h"
#include "config/core/KRInputConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using Action = KRInputAction;

struct ReadResult {
    KRInputConfig input;
    std::string out;
};

ReadResult readSection(const std::string& text)
{
    ReadResult result;
    result.input.preset = "Old";
    result.input.bindings[Action::Jump] = KRKeyBinding{.primary = 1};
    ::testing::internal::CaptureStdout();
    KRInputSection::read(json::parse(text), result.input);
    result.out = ::testing::internal::GetCapturedStdout();
    return result;
}

KRInputConfig::BindingMap presetBindings(bool classic)
{
    KRInputConfig preset;
    classic ? preset.applyClassicPreset() : preset.applyModernPreset();
    return preset.bindings;
}

TEST(InputSection, WithoutASectionTheModernPresetStands)
{
    for (const char* text : {R"({"basePath": "x"})", R"([1, 2])", R"({"input": 3})"}) {
        const ReadResult r = readSection(text);
        EXPECT_EQ(r.input.preset, "Modern") << text;
        EXPECT_EQ(r.input.bindings, presetBindings(false)) << text;
        EXPECT_EQ(r.input.mouseSensitivity, 1.0f);
        EXPECT_FALSE(r.input.invertMouseY);
        EXPECT_EQ(r.input.gamepadDeadzone, 0.18f);
        EXPECT_EQ(r.out, "") << text;
    }
}

TEST(InputSection, PresetSensitivitiesAndDeadZone)
{
    struct Case {
        const char* text;
        const char* preset;
        bool classicBindings;
        float mouse;
        bool invert;
        float pad;
        float deadzone;
    };
    const Case cases[] = {
        {R"({"input": {"preset": "Classic"}})", "Classic", true, 1.0f, false, 1.0f, 0.18f},
        {R"({"input": {"preset": "Custom", "mouseSensitivity": 2.5, "invertMouseY": true, "gamepadSensitivity": 0.5}})",
         "Custom", false, 2.5f, true, 0.5f, 0.18f},
        {R"({"input": {"gamepadDeadzone": 0.9, "mouseSensitivity": true}})", "Modern", false, 1.0f, false, 1.0f, 0.5f},
        {R"({"input": {"gamepadDeadzone": 0.01}})", "Modern", false, 1.0f, false, 1.0f, 0.05f},
        {R"({"input": {"gamepadDeadzone": "0.3"}})", "Modern", false, 1.0f, false, 1.0f, 0.18f},
    };
    for (const Case& c : cases) {
        const ReadResult r = readSection(c.text);
        EXPECT_EQ(r.input.preset, c.preset) << c.text;
        EXPECT_EQ(r.input.bindings, presetBindings(c.classicBindings)) << c.text;
        EXPECT_EQ(r.input.mouseSensitivity, c.mouse) << c.text;
        EXPECT_EQ(r.input.invertMouseY, c.invert) << c.text;
        EXPECT_EQ(r.input.gamepadSensitivity, c.pad) << c.text;
        EXPECT_EQ(r.input.gamepadDeadzone, c.deadzone) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
    }
}

TEST(InputSection, WronglyTypedValuesEndTheLoadNamingTheKey)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"({"input": {"preset": 3}})", "input.preset: "},
        {R"({"input": {"mouseSensitivity": "fast"}})", "input.mouseSensitivity: "},
        {R"({"input": {"invertMouseY": 1}})", "input.invertMouseY: "},
        {R"({"input": {"gamepadSensitivity": null}})", "input.gamepadSensitivity: "},
    };
    for (const auto& [text, message] : cases) {
        KRInputConfig input;
        try {
            KRInputSection::read(json::parse(text), input);
            ADD_FAILURE() << "no error for " << text;
        } catch (const KRConfigTypeError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

TEST(InputSection, BindingsAreReadOverThePresetAndReported)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> lines;
        const char* preset;
    };
    const Case cases[] = {
        {"fire on the right button",
         R"({"input": {"bindings": {"fire": {"mouse": "RIGHT"}}}})",
         {"[Config] Draw / Holster's default input is already Fire Weapon's; left unbound there",
          "[Config] Bindings differ from the 'Modern' preset; treating them as Custom",
          "[Config] Applied 1 of 1 custom key binding(s)"},
         "Custom"},
        {"older label",
         R"({"input": {"bindings": {"Draw/Holster": {"primary": "H"}}}})",
         {"[Config] Bindings differ from the 'Modern' preset; treating them as Custom",
          "[Config] Applied 1 of 1 custom key binding(s) (1 read from the older label format; they will be rewritten on save)"},
         "Custom"},
        {"configuration key wins over the older label",
         R"({"input": {"bindings": {"aim": {"primary": "H"}, "Ironsight Aim": {"primary": "J"}}}})",
         {"[Config] Bindings differ from the 'Modern' preset; treating them as Custom",
          "[Config] Applied 1 of 2 custom key binding(s)",
          "[Config] 1 binding(s) in the config matched no known action and were ignored"},
         "Custom"},
        {"an array applies nothing",
         R"({"input": {"bindings": [1, 2, 3]}})",
         {"[Config] Applied 0 of 3 custom key binding(s)",
          "[Config] 3 binding(s) in the config matched no known action and were ignored"},
         "Modern"},
        {"bindings equal to the preset keep the written name",
         R"({"input": {"preset": "Custom", "bindings": {"jump": {"primary": "SPACE", "gamepad": "A"}}}})",
         {"[Config] Applied 1 of 1 custom key binding(s)"},
         "Custom"},
        {"a non-object binding changes nothing",
         R"({"input": {"preset": "Classic", "bindings": {"jump": "K", "crouch": {"primary": 5}}}})",
         {"[Config] Applied 2 of 2 custom key binding(s)"},
         "Classic"},
        {"null bindings",
         R"({"input": {"bindings": null}})",
         {"[Config] Applied 0 of 0 custom key binding(s)"},
         "Modern"},
    };
    for (const Case& c : cases) {
        const ReadResult r = readSection(c.text);
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + "\n";
        EXPECT_EQ(r.out, expected) << c.what;
        EXPECT_EQ(r.input.preset, c.preset) << c.what;
    }

    const ReadResult fire = readSection(R"({"input": {"bindings": {"fire": {"mouse": "RIGHT"}}}})");
    EXPECT_EQ(fire.input.bindings.at(Action::Fire).mouse, 1);
    EXPECT_EQ(fire.input.bindings.at(Action::Fire).gamepadAxis, 5); // fields the file left out keep the preset's
    EXPECT_EQ(fire.input.bindings.at(Action::Aim).mouse, -1);
    const ReadResult label = readSection(R"({"input": {"bindings": {"Draw/Holster": {"primary": "H"}}}})");
    EXPECT_EQ(label.input.bindings.at(Action::Aim).primary, 72);
}

} // namespace
