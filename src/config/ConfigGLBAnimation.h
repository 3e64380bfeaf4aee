#pragma once
#include <cstdint>
#include <string>

// One animation clip of a glTF character.
struct ConfigGLBAnimation {
    std::string name;       // key under "animations"
    std::string file;       // resolved clip file
    std::string sound;      // resolved sound file; empty for none
    std::int32_t kps = 10;  // key frames per second

    bool operator==(const ConfigGLBAnimation&) const = default;
};
