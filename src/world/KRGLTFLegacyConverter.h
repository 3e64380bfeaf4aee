// Turns a legacy character model (.car) or prop (.3df) into the glTF document it amounts to: one
// unindexed, double-sided, textured triangle mesh on one node, so that loading goes on as for
// any glTF file.
#pragma once
#include <filesystem>
#include <string>

namespace tinygltf {
class Model;
}

class KRGLTFLegacyConverter {
public:
    // True for a file extension (any case) the converter reads.
    static bool handles(const std::filesystem::path& path);
    // False with the reason in error when the file cannot be read or parsed.
    static bool convert(const std::filesystem::path& path, tinygltf::Model& document, std::string& error);
};
