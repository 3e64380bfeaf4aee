#include "render/KRRenderOverrides.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

KRRenderOverrides::Lookup& currentLookup()
{
    static KRRenderOverrides::Lookup lookup;
    return lookup;
}

} // namespace

KRRenderOverrides::Lookup KRRenderOverrides::setLookup(Lookup lookup)
{
    return std::exchange(currentLookup(), std::move(lookup));
}

const char* KRRenderOverrides::value(const char* name)
{
    const Lookup& lookup = currentLookup();
    return lookup ? lookup(name) : std::getenv(name);
}

std::optional<float> KRRenderOverrides::forcedLightning()
{
    const char* text = value("KR_FORCE_LIGHTNING");
    if (!text) {
        return std::nullopt;
    }
    const float level = std::strtof(text, nullptr);
    return std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

bool KRRenderOverrides::underwaterPostDisabled()
{
    return value("KR_NO_UNDERWATER_POST") != nullptr;
}
