#include "render/KRDisplayHDR.h"

#include <algorithm>
#include <cstdio>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

constexpr float kLeastEdrHeadroom = 1.05f;

} // namespace

KRDisplayHDRInfo KRDisplayHDR::queryPrimaryDisplay()
{
    return reportFor(mainScreenName(), 1.0f, 1.0f);
}

KRDisplayHDRInfo KRDisplayHDR::reportFor(std::string displayName, float currentHeadroom, float potentialHeadroom)
{
    KRDisplayHDRInfo info;
    info.displayName = std::move(displayName);
    info.headroom = std::max(currentHeadroom, 1.0f);
    const float potential = std::max(potentialHeadroom, 1.0f);
    info.hdrCapable = potential > kLeastEdrHeadroom;
    if (!info.hdrCapable) {
        info.summary = "display reports no EDR headroom; treating it as SDR";
        return info;
    }
    char text[128];
    std::snprintf(text, sizeof(text), "display supports EDR (headroom now %fx white, up to %fx)", info.headroom,
                  potential);
    info.summary = text;
    return info;
}

std::string KRDisplayHDR::mainScreenName()
{
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const char* name = monitor ? glfwGetMonitorName(monitor) : nullptr;
    return name ? name : "";
}
