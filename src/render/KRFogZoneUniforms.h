// The names of the per-zone fog uniforms ("fogColors[0]" ... "fogEmissive[15]"), made once so
// that setting them every frame allocates nothing.
#pragma once
#include <string>

class KRFogZoneUniforms {
public:
    enum Field { Colors, Limits, Transparencies, MaxOpacities, Altitudes, GroundLevels, Emissive, FieldCount };
    static constexpr int kZones = 16;

    // The uniform of one zone (0 to 15) of a field.
    static const std::string& name(Field field, int zone);
};
