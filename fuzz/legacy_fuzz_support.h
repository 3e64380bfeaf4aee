// Shared by the legacy reader fuzz targets: a private scratch folder, file writing, and a
// quiet standard output (the readers log every step).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace krfuzz {

inline const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvok-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        std::freopen("/dev/null", "w", stdout);
        std::cout.setstate(std::ios::badbit);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline std::filesystem::path writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace krfuzz
