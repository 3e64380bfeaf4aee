#include "render/KRFogZoneUniforms.h"

#include <array>
#include <cstddef>

namespace {

using NameTable = std::array<std::array<std::string, KRFogZoneUniforms::kZones>, KRFogZoneUniforms::FieldCount>;

NameTable makeNames()
{
    constexpr std::array<const char*, KRFogZoneUniforms::FieldCount> prefixes{
        "fogColors[", "fogLimits[", "fogTransparencies[", "fogMaxOpacities[", "fogAltitudes[", "fogGroundLevels[", "fogEmissive["};
    NameTable names;
    for (std::size_t field = 0; field < prefixes.size(); ++field) {
        for (std::size_t zone = 0; zone < KRFogZoneUniforms::kZones; ++zone) {
            names[field][zone] = std::string(prefixes[field]) + std::to_string(zone) + "]";
        }
    }
    return names;
}

} // namespace

const std::string& KRFogZoneUniforms::name(Field field, int zone)
{
    static const NameTable names = makeNames();
    return names[static_cast<std::size_t>(field)][static_cast<std::size_t>(zone)];
}
