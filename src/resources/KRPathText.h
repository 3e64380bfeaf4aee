// The quoted form of a path in log lines: between double quotes, with every double quote and
// backslash inside preceded by a backslash.
#pragma once
#include <filesystem>
#include <sstream>
#include <string>

inline std::string krQuoted(const std::filesystem::path& path) {
    std::ostringstream text;
    text << path;
    return text.str();
}
