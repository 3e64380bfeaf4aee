// One generated cloud layer of the sky, and the named presets a map's cloud stack is built from.
// The preset values of the layer parameters are filled in with the generated-cloud renderer;
// until then a preset carries its kind only.
#pragma once
#include <cstdint>
#include <string>

struct KRCloudLayer {
    enum Kind : std::int32_t {
        Cirrus = 0, Cirrostratus = 1, Cirrocumulus = 2, Altostratus = 3,
        Altocumulus = 4, Stratus = 5, Stratocumulus = 6, Cumulus = 7, Unnamed = 8
    };

    std::int32_t kind = Unnamed;        // preset number; Unnamed until a preset sets it

    // The preset of that exact, case-sensitive name; sets `recognised` (when given) to whether the
    // name is one of the eight presets. Any other name yields the cirrus preset.
    static KRCloudLayer fromName(const std::string& name, bool* recognised);
};
