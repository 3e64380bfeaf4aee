// Shared by the fuzz targets: a quiet process (the readers log every step), a private scratch
// folder on a memory-backed file system for the readers that only take paths, and JSON text
// parsed straight from the input.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace krfuzz {

// Sends standard output, and with it every log line, to /dev/null; libFuzzer reports on
// standard error. Call from LLVMFuzzerInitialize.
inline void quiet()
{
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::abort();
    }
    std::cout.setstate(std::ios::badbit);
}

// Made on first use below /dev/shm when it exists (else the temporary folder) and removed when
// the process exits normally.
inline const std::filesystem::path& scratchFolder()
{
    // Never destroyed, so that the exit handler still finds it.
    static const std::filesystem::path* const folder = [] {
        std::error_code error;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "tarvok-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return new std::filesystem::path(pattern);
    }();
    return *folder;
}

// Points the user data folder (mods, bundles, installed providers) into the scratch folder.
inline void useScratchUserData()
{
    setenv("XDG_DATA_HOME", scratchFolder().c_str(), 1);
}

inline std::filesystem::path writeScratch(const std::filesystem::path& name, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = scratchFolder() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

inline std::string_view textOf(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The input as a JSON document; a discarded value when it is no JSON text.
inline nlohmann::json parseJson(const std::uint8_t* data, std::size_t size)
{
    return nlohmann::json::parse(data, data + size, nullptr, false);
}

} // namespace krfuzz
