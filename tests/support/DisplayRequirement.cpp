#include "support/DisplayRequirement.h"

#include <cstdlib>
#include <string_view>

namespace krtest {

namespace {

std::string_view variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Set to anything but an empty value, "0" or "false".
bool switchedOn(const char* name)
{
    const std::string_view value = variable(name);
    return !value.empty() && value != "0" && value != "false";
}

} // namespace

bool displayRequired()
{
    return (switchedOn("CI") || switchedOn("KR_REQUIRE_DISPLAY")) && !switchedOn("KR_ALLOW_NO_DISPLAY");
}

std::string displayRequiredNote()
{
    return " (a display is required: CI or KR_REQUIRE_DISPLAY is set; KR_ALLOW_NO_DISPLAY=1 skips instead)";
}

std::string missingDisplay()
{
    if (!variable("DISPLAY").empty() || !variable("WAYLAND_DISPLAY").empty())
        return {};
    return "no display (run under xvfb-run)";
}

} // namespace krtest
