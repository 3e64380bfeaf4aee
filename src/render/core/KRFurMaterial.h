// A procedural coat drawn as shells over a creature, read from the "fur" object of a model's
// response sidecar; it also marks the model's faces that grow fur.
#pragma once
#include "legacy/KRCarFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

class KRFurMaterial {
public:
    float length = 0.0f;           // shell length; no material when not above 0
    int shells = 16;               // shells at full coat, 2 … 32
    float density = 160.0f;        // strands across the atlas
    float thickness = 0.45f;       // strand root radius, share of a cell
    float lengthJitter = 0.4f;
    glm::vec3 comb{0.0f, -0.5f, 1.0f};
    float lean = 0.6f;
    float rootShade = 0.45f;
    float specular = 0.3f;
    float nearTiles = 6.0f;        // full coat within this distance (tiles)
    float farTiles = 28.0f;        // no shells beyond this distance (tiles)
    float sway = 1.0f;
    float wind = 1.0f;
    std::vector<std::uint8_t> mask;       // where fur grows (grey ≥ half)
    int maskWidth = 0, maskHeight = 0;
    float matteLength = 0.35f;
    float matteClump = 0.5f;
    std::vector<std::uint8_t> matteMask;  // how matted the coat is
    int matteWidth = 0, matteHeight = 0;

    // The coat described by json (images resolved against folder); none when json is not an
    // object or its length is not above 0. note (when given) tells of unreadable images.
    static std::optional<KRFurMaterial> parse(const nlohmann::json& json, const std::filesystem::path& folder,
                                              std::string* note);
    // The image files json names ("mask", then "matteMask"), resolved against folder.
    static std::vector<std::filesystem::path> referencedFiles(const nlohmann::json& json, const std::filesystem::path& folder);
    // Grey at (u, v) as 0 … 1; fallback without an image.
    static float sample(const std::vector<std::uint8_t>& pixels, int width, int height, float u, float v, float fallback);
    // Shells to draw at a distance in tiles.
    int shellsAt(float distanceTiles) const;
    // Marks the faces that grow fur (flag 0x4000 and the corners' matte bytes); returns how many.
    int bakeFaceFlags(std::vector<CarFace>& faces, int vertexCount, int textureWidth, int textureHeight) const;
};
