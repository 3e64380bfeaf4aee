#include "legacy/V23DFFile.h"

#include "legacy/KRByteCursor.h"
#include "legacy/KRFileBytes.h"
#include "legacy/KRLegacyFileLookup.h"

#include <iostream>
#include <stdexcept>

namespace {

constexpr std::size_t kBone = 48;

// The diagnostic form of a face: 16-bit corner indices and byte texel coordinates.
CarFace readDiagnosticFace(KRByteCursor& in)
{
    CarFace face;
    for (std::int32_t& v : face.v) {
        v = in.getInt16("face");
    }
    for (int k = 0; k < 3; ++k) {
        face.tu[k] = in.getUint8("face");
        face.tv[k] = in.getUint8("face");
    }
    face.flags = in.getUint16("face");
    in.skip(50, "face");
    return face;
}

} // namespace

V23DFFile::V23DFFile(const std::string& requestedPath)
{
    std::cout << "Structure sizes: Vertex=" << sizeof(CarVertex) << " Face=" << sizeof(CarFace) << " Bone=" << kBone << " Header=" << 16
              << std::endl;
    const std::string path = KRLegacyFileLookup::find(requestedPath).string();
    KRFileBytes file(path);
    if (!file.isOpen()) {
        throw std::runtime_error("Failed to open 3DF file: " + requestedPath);
    }
    std::cout << "Loading 3DF file: " << path << std::endl;
    KRByteCursor in(file.bytes(), path);
    vertexCount = in.getInt32("vertex count");
    faceCount = in.getInt32("face count");
    boneCount = in.getInt32("bone count");
    textureSize = in.getInt32("texture size");
    std::cout << "3DF Header - Vertices: " << vertexCount << ", Faces: " << faceCount << ", Bones: " << boneCount
              << ", Texture Size: " << textureSize << std::endl;
    in.checkCount(faceCount, sizeof(CarFace), "face count");
    for (int f = 0; in.ok() && f < faceCount; ++f) {
        faces.push_back(readDiagnosticFace(in));
        const CarFace& face = faces.back();
        if (f < 3) {
            std::cout << "Face " << f << " manual read: v1=" << face.v[0] << " v2=" << face.v[1] << " v3=" << face.v[2] << " u1=" << face.tu[0]
                      << " uv1=" << face.tv[0] << " u2=" << face.tu[1] << " uv2=" << face.tv[1] << " u3=" << face.tu[2] << " uv3=" << face.tv[2]
                      << " flags=" << face.flags << std::endl;
        }
    }
    in.checkCount(vertexCount, sizeof(CarVertex), "vertex count");
    for (int v = 0; in.ok() && v < vertexCount; ++v) {
        CarVertex vertex{in.getFloat("vertex"), in.getFloat("vertex"), in.getFloat("vertex"), in.getInt16("vertex"), in.getInt16("vertex")};
        if (v < 5) {
            std::cout << "Vertex " << v << ": (" << vertex.x << ", " << vertex.y << ", " << vertex.z << ") bone=" << vertex.owner
                      << " hide=" << vertex.hide << std::endl;
        }
        vertices.push_back(vertex);
    }
    if (in.checkCount(boneCount, kBone, "bone count")) {
        const auto raw = in.getBytes(static_cast<std::size_t>(boneCount) * kBone, "bones");
        bones.assign(raw.begin(), raw.end());
    }
    if (textureSize > 0 && in.checkCount(textureSize, 1, "texture size")) {
        const auto raw = in.getBytes(static_cast<std::size_t>(textureSize), "texture");
        texture.assign(raw.begin(), raw.end());
        std::cout << "Loaded 3DF texture: " << 256 << "x" << textureSize / 512 << std::endl;
    }
    if (!in.ok()) {
        throw std::ios_base::failure(in.error());
    }
}
