// Builds small glTF documents for tests and writes them as .gltf (embedded buffers and images)
// or .glb. The document stays open for tests that break it on purpose before writing.
#pragma once
#include <tiny_gltf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace krtest {

class GltfWriter {
public:
    GltfWriter();

    tinygltf::Model& document() { return m_document; }

    // An accessor over values appended to buffer 0; VEC3 accessors carry their minimum and maximum.
    int addFloats(const std::vector<float>& values, int type);
    // An index accessor of 8-, 16- or 32-bit unsigned values (componentType as in glTF).
    int addIndices(const std::vector<std::uint32_t>& values, int componentType);
    // A triangle in the z = 0 plane with normals along +z and texture coordinates.
    tinygltf::Primitive triangle(int material = -1);
    // Indexed triangles over these positions, normals along +y.
    tinygltf::Primitive indexedTriangles(const std::vector<float>& positions, const std::vector<std::uint32_t>& indices);
    // The cube from -0.5 to 0.5 on every axis, faces wound outward.
    tinygltf::Primitive unitCube();
    int addMesh(const std::vector<tinygltf::Primitive>& primitives);
    int addNode(tinygltf::Node node);
    int addMaterial(tinygltf::Material material);
    // A texture over an embedded PNG image of width x height RGBA pixels.
    int addTexture(int width, int height, const std::vector<std::uint8_t>& rgba);
    // An animation with one sampler and one channel on node along path.
    int addAnimation(const std::string& name, int node, const std::string& path, const std::vector<float>& times,
                     const std::vector<float>& values, int valueType, const std::string& interpolation);
    // Scene 0 with these roots becomes the default scene.
    void setScene(const std::vector<int>& roots);

    // Writes .gltf text, or a .glb when binary; false when tinygltf could not write.
    bool write(const std::filesystem::path& path, bool binary = false) const;

private:
    int addView(const void* data, std::size_t bytes);

    tinygltf::Model m_document;
};

} // namespace krtest
