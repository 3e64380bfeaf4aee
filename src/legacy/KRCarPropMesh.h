// A legacy model file (.CAR) or prop file (.3DF) already in memory, read as a plain textured
// triangle soup: a position, normal and texture coordinate per triangle corner, no index
// buffer, and the 256 × 256 model texture as 8-bit RGBA. Animations, sounds and everything
// else in the file are left alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRCarPropMesh {
public:
    static constexpr int kTextureSide = 256;

    KRCarPropMesh() = default;
    KRCarPropMesh(const KRCarPropMesh&) = default;
    KRCarPropMesh& operator=(const KRCarPropMesh&) = default;
    // Moving leaves the source empty.
    KRCarPropMesh(KRCarPropMesh&& other) noexcept;
    KRCarPropMesh& operator=(KRCarPropMesh&& other) noexcept;

    // Reads a .CAR file's mesh and texture. False with the reason in error (when given) on
    // failure; the mesh is emptied first either way (a failed body keeps the model name).
    static bool parse(const std::uint8_t* data, std::size_t size, KRCarPropMesh& mesh, std::string* error);
    // The same for a .3DF prop file, whose z axis points the other way.
    static bool parse3df(const std::uint8_t* data, std::size_t size, KRCarPropMesh& mesh, std::string* error);

    std::vector<glm::vec3> positions;   // three per triangle, engine units
    std::vector<glm::vec3> normals;     // the triangle's unit normal at each of its corners
    std::vector<glm::vec2> uvs;         // texture coordinates per corner
    std::vector<std::uint8_t> rgba;     // texture, rows in file order, 4 bytes a texel
    std::int32_t textureWidth = 0;
    std::int32_t textureHeight = 0;
    std::string name;                   // the .CAR model name; empty for a .3DF
};
