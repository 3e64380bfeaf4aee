#include "mods/core/ConfigModOverrides.h"

bool ConfigEquipmentOverride::servesMode(const std::string& mode) const {
    if (mode.empty())
        return false;
    if (mode == modFolder || (!modFolder.empty() && std::filesystem::path(mode).filename() == modFolder))
        return true;
    return std::any_of(groups.begin(), groups.end(), [&](const std::string& g) { return g == mode || g == "*"; });
}
