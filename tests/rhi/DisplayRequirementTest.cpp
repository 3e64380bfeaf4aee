// When display tests may skip for want of a display: only where no one requires one, or where a
// developer explicitly allows it.
#include <gtest/gtest.h>

#include "support/DisplayRequirement.h"
#include "support/ScopedEnvironment.h"

namespace {

struct Variable {
    const char* name;
    const char* value; // null: unset
};

// Sets the variables for the scope of the returned object; describes them in `shown`.
std::unique_ptr<krtest::ScopedEnvironment> environmentOf(std::initializer_list<Variable> variables, std::string& shown)
{
    auto environment = std::make_unique<krtest::ScopedEnvironment>();
    for (const Variable& variable : variables) {
        if (variable.value)
            environment->set(variable.name, variable.value);
        else
            environment->unset(variable.name);
        shown += std::string(variable.name) + "=" + (variable.value ? variable.value : "(unset)") + " ";
    }
    return environment;
}

TEST(DisplayRequirement, CIAndTheTestScriptRequireADisplayUnlessItIsExplicitlyAllowedAway)
{
    const struct {
        const char* ci;
        const char* required;
        const char* allowedAway;
        bool expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, false}, {"true", nullptr, nullptr, true},   {nullptr, "1", nullptr, true},
        {"1", "1", nullptr, true},          {"true", nullptr, "1", false},      {nullptr, "1", "1", false},
        {"0", "", nullptr, false},          {"false", nullptr, nullptr, false}, {nullptr, "1", "0", true},
    };
    for (const auto& c : cases) {
        std::string shown;
        const auto environment = environmentOf(
            {{"CI", c.ci}, {"KR_REQUIRE_DISPLAY", c.required}, {"KR_ALLOW_NO_DISPLAY", c.allowedAway}}, shown);
        EXPECT_EQ(krtest::displayRequired(), c.expected) << shown;
    }
}

TEST(DisplayRequirement, ADisplayIsNamedByX11OrWayland)
{
    const struct {
        const char* x11;
        const char* wayland;
        bool missing;
    } cases[] = {{":99", nullptr, false}, {nullptr, "wayland-0", false}, {nullptr, nullptr, true}, {"", "", true}};
    for (const auto& c : cases) {
        std::string shown;
        const auto environment = environmentOf({{"DISPLAY", c.x11}, {"WAYLAND_DISPLAY", c.wayland}}, shown);
        EXPECT_EQ(krtest::missingDisplay().empty(), !c.missing) << shown;
    }
}

} // namespace
