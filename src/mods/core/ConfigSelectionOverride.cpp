#include "mods/core/ConfigSelectionOverride.h"

bool krServesMode(const std::string& mode, const std::string& modFolder, const std::vector<std::string>& groups) {
    if (mode.empty())
        return false;
    if (mode == modFolder)
        return true;
    if (!modFolder.empty() && std::filesystem::path(mode).filename() == modFolder)
        return true;
    return std::find(groups.begin(), groups.end(), mode) != groups.end();
}
