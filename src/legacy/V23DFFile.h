// A diagnostic reader of legacy .3DF prop files that prints what it reads. The model loader
// reads props itself (V2CarFile); this one is for inspecting a file.
#pragma once
#include "legacy/KRCarFormat.h"

#include <cstdint>
#include <string>
#include <vector>

class V23DFFile {
public:
    // Loads at once; throws std::runtime_error "Failed to open 3DF file: " + path when the file
    // cannot be opened, and std::ios_base::failure when it ends before its counts.
    explicit V23DFFile(const std::string& path);

    std::int32_t vertexCount = 0, faceCount = 0, boneCount = 0, textureSize = 0;
    std::vector<CarFace> faces;
    std::vector<CarVertex> vertices;
    std::vector<std::uint8_t> bones;     // 48 bytes per bone, raw
    std::vector<std::uint8_t> texture;   // raw texture bytes
};
