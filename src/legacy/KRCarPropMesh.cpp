#include "legacy/KRCarPropMesh.h"

#include "legacy/KRByteCursor.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <span>
#include <utility>

namespace {

constexpr std::size_t kCarHeaderBytes = 52;
constexpr std::size_t k3dfHeaderBytes = 16;
constexpr std::size_t kFaceBytes = 64;
constexpr std::size_t kVertexBytes = 16;
constexpr std::size_t kBoneBytes = 48;
constexpr std::size_t kTextureRowBytes = 512;
constexpr std::int32_t kMostFaces = 262144;
constexpr std::int32_t kMostVertices = 65536;
constexpr std::uint32_t kMostBones = 1024;

struct BodyLayout {
    std::size_t headerBytes = 0;
    std::int32_t vertexCount = 0;
    std::int32_t faceCount = 0;
    std::int32_t textureBytes = 0;
    std::size_t extraBytes = 0;   // between the vertices and the texture
    bool flipZ = false;
};

bool fail(std::string* error, const char* message)
{
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

std::uint8_t widen5(unsigned value)
{
    return static_cast<std::uint8_t>((value << 3) | (value >> 2));
}

struct Vertices {
    std::vector<glm::vec3> positions;
    std::vector<bool> hidden;
    glm::vec3 centroid{0.0f};
};

Vertices readVertices(KRByteCursor& cursor, std::int32_t count, bool flipZ)
{
    Vertices vertices;
    vertices.positions.reserve(static_cast<std::size_t>(count));
    vertices.hidden.resize(static_cast<std::size_t>(count));
    glm::dvec3 sum(0.0);
    for (std::int32_t i = 0; i < count; ++i) {
        glm::vec3 p;
        p.x = 2.0f * cursor.getFloat("vertex x");
        p.y = 2.0f * cursor.getFloat("vertex y");
        p.z = 2.0f * cursor.getFloat("vertex z") * (flipZ ? -1.0f : 1.0f);
        cursor.getInt16("vertex owner");
        vertices.hidden[static_cast<std::size_t>(i)] = cursor.getInt16("vertex hide flag") != 0;
        vertices.positions.push_back(p);
        sum += glm::dvec3(p);
    }
    vertices.centroid = glm::vec3(sum / static_cast<double>(count));
    return vertices;
}

// Appends one face's three corners, turned to face away from the mesh centroid.
void appendFace(const Vertices& vertices, const std::uint32_t index[3], const std::int32_t u[3], const std::int32_t v[3],
                KRCarPropMesh& mesh)
{
    glm::vec3 corner[3];
    glm::vec2 uv[3];
    for (int k = 0; k < 3; ++k) {
        corner[k] = vertices.positions[index[k]];
        uv[k] = glm::vec2(static_cast<float>(u[k]) / 256.0f, static_cast<float>(v[k]) / 256.0f);
    }
    glm::vec3 normal = glm::cross(corner[1] - corner[0], corner[2] - corner[0]);
    const float length = glm::length(normal);
    normal = length > 1e-9f ? normal / length : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 faceCentre = (corner[0] + corner[1] + corner[2]) / 3.0f;
    if (glm::dot(faceCentre - vertices.centroid, normal) < 0.0f) {
        std::swap(corner[1], corner[2]);
        std::swap(uv[1], uv[2]);
        normal = -normal;
    }
    for (int k = 0; k < 3; ++k) {
        mesh.positions.push_back(corner[k]);
        mesh.normals.push_back(normal);
        mesh.uvs.push_back(uv[k]);
    }
}

void readFaces(KRCarPropMesh& mesh, KRByteCursor& cursor, std::int32_t count, const Vertices& vertices)
{
    const std::size_t vertexCount = vertices.positions.size();
    for (std::int32_t f = 0; f < count; ++f) {
        std::uint32_t index[3];
        std::int32_t u[3], v[3];
        for (auto& i : index) {
            i = cursor.getUint32("face index");
        }
        for (auto& i : u) {
            i = cursor.getInt32("face u");
        }
        for (auto& i : v) {
            i = cursor.getInt32("face v");
        }
        cursor.skip(kFaceBytes - 36, "face flags");
        bool usable = true;
        for (std::uint32_t i : index) {
            usable = usable && i < vertexCount && !vertices.hidden[i];
        }
        if (usable) {
            appendFace(vertices, index, u, v, mesh);
        }
    }
}

void readTexture(KRCarPropMesh& mesh, std::span<const std::uint8_t> bytes)
{
    const int side = KRCarPropMesh::kTextureSide;
    mesh.textureWidth = side;
    mesh.textureHeight = side;
    mesh.rgba.assign(static_cast<std::size_t>(side) * side * 4, 0);
    const std::size_t rows = std::min<std::size_t>(bytes.size() / kTextureRowBytes, side);
    KRByteCursor cursor(bytes, "texture");
    for (std::size_t texel = 0; texel < static_cast<std::size_t>(side) * side; ++texel) {
        std::uint8_t* out = &mesh.rgba[texel * 4];
        if (texel / side < rows) {
            const std::uint16_t word = cursor.getUint16("texel");
            out[0] = widen5((word >> 10) & 31u);
            out[1] = widen5((word >> 5) & 31u);
            out[2] = widen5(word & 31u);
        }
        out[3] = 255;
    }
}

bool parseBody(const std::uint8_t* data, std::size_t size, const BodyLayout& layout, KRCarPropMesh& mesh, std::string* error)
{
    if (layout.faceCount < 1 || layout.faceCount > kMostFaces || layout.vertexCount < 1 ||
        layout.vertexCount > kMostVertices || layout.textureBytes < 0) {
        return fail(error, "counts out of range");
    }
    const std::size_t faceBytes = static_cast<std::size_t>(layout.faceCount) * kFaceBytes;
    const std::size_t vertexBytes = static_cast<std::size_t>(layout.vertexCount) * kVertexBytes;
    const std::size_t needed = layout.headerBytes + faceBytes + vertexBytes + layout.extraBytes + static_cast<std::size_t>(layout.textureBytes);
    if (needed > size) {
        return fail(error, "shorter than its own counts");
    }
    const std::span<const std::uint8_t> file(data, size);
    KRByteCursor vertexCursor(file.subspan(layout.headerBytes + faceBytes, vertexBytes), "vertices");
    const Vertices vertices = readVertices(vertexCursor, layout.vertexCount, layout.flipZ);
    KRCarPropMesh built;
    KRByteCursor faceCursor(file.subspan(layout.headerBytes, faceBytes), "faces");
    readFaces(built, faceCursor, layout.faceCount, vertices);
    if (built.positions.empty()) {
        return fail(error, "no faces to draw");
    }
    readTexture(built, file.subspan(layout.headerBytes + faceBytes + vertexBytes + layout.extraBytes,
                                    static_cast<std::size_t>(layout.textureBytes)));
    built.name = std::move(mesh.name);
    mesh = std::move(built);
    return true;
}

} // namespace

KRCarPropMesh::KRCarPropMesh(KRCarPropMesh&& other) noexcept
{
    *this = std::move(other);
}

KRCarPropMesh& KRCarPropMesh::operator=(KRCarPropMesh&& other) noexcept
{
    if (this != &other) {
        positions = std::exchange(other.positions, {});
        normals = std::exchange(other.normals, {});
        uvs = std::exchange(other.uvs, {});
        rgba = std::exchange(other.rgba, {});
        textureWidth = std::exchange(other.textureWidth, 0);
        textureHeight = std::exchange(other.textureHeight, 0);
        name = std::exchange(other.name, {});
    }
    return *this;
}

bool KRCarPropMesh::parse(const std::uint8_t* data, std::size_t size, KRCarPropMesh& mesh, std::string* error)
{
    mesh = KRCarPropMesh();
    if (data == nullptr || size < kCarHeaderBytes) {
        return fail(error, "shorter than a .car header");
    }
    KRByteCursor header(std::span(data, size), "model");
    mesh.name = header.getFixedString(32, 32, "name");
    BodyLayout layout;
    layout.headerBytes = kCarHeaderBytes;
    header.skip(8, "unread header fields");
    layout.vertexCount = header.getInt32("vertex count");
    layout.faceCount = header.getInt32("face count");
    layout.textureBytes = header.getInt32("texture size");
    return parseBody(data, size, layout, mesh, error);
}

bool KRCarPropMesh::parse3df(const std::uint8_t* data, std::size_t size, KRCarPropMesh& mesh, std::string* error)
{
    mesh = KRCarPropMesh();
    if (data == nullptr || size < k3dfHeaderBytes) {
        return fail(error, "shorter than a .3df header");
    }
    KRByteCursor header(std::span(data, size), "prop");
    BodyLayout layout;
    layout.headerBytes = k3dfHeaderBytes;
    layout.vertexCount = header.getInt32("vertex count");
    layout.faceCount = header.getInt32("face count");
    const std::uint32_t bones = header.getUint32("bone count");
    layout.textureBytes = header.getInt32("texture size");
    if (bones > kMostBones) {
        return fail(error, "bone count out of range");
    }
    layout.extraBytes = bones * kBoneBytes;
    layout.flipZ = true;
    return parseBody(data, size, layout, mesh, error);
}
