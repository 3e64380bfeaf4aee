// Legacy data comes from case-insensitive file systems: a name written as "AREA1.MAP" may be
// "area1.map" on disk. This finds such a file on a case-sensitive system.
#pragma once
#include <filesystem>

class KRLegacyFileLookup {
public:
    // The path itself when it exists; else the existing path whose components match the given
    // ones ignoring ASCII letter case (the first match in directory order per component);
    // else the path unchanged.
    static std::filesystem::path find(const std::filesystem::path& path);
    // Whether find(path) names an existing file or folder.
    static bool exists(const std::filesystem::path& path);
};
