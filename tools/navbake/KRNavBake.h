// Bakes a map's navigation data: loads the map and its resource file (the map's layout told by
// its file size), generates the grid with the session's settings, runs the comprehensive phases
// and saves the file, reporting each stage as it begins.
#pragma once
#include <string>

class KRNavBake {
public:
    // The default output: the map's path with the extension ".navdata".
    static std::string defaultOutput(const std::string& mapPath);
    // An empty string on success, else what went wrong.
    static std::string bake(const std::string& mapPath, const std::string& rscPath, const std::string& outPath);
};
