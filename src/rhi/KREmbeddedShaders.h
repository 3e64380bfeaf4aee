// The GLSL sources of shaders/, built into the program, and the override folder VKR_SHADER_DIR.
#pragma once
#include <cstddef>
#include <string>

namespace KR {

class EmbeddedShaders {
public:
    // One source: its key (path below shaders/, forward slashes) and its text in pieces, null-terminated.
    struct Entry {
        const char* key;
        const char* const* pieces;
    };

    // The raw table; its last entry has a null key. Empty when the build does not embed shaders.
    static const Entry* table();
    // Number of sources built in.
    static std::size_t count();
    // VKR_SHADER_DIR, read once; empty when unset.
    static const std::string& overrideDir();
    // The part after the last "/shaders/" (or after a leading "shaders/"); empty when there is none.
    static std::string keyForPath(const std::string& path);
    // The override file, else the built-in text, else the path as given on disk.
    static bool tryLoadSource(const std::string& path, std::string& source);
    // tryLoadSource with the override folder given (empty for none).
    static bool tryLoadSourceFrom(const std::string& overrideFolder, const std::string& path, std::string& source);
};

} // namespace KR
