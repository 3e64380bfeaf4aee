#include "world/KRGLTFLegacyConverter.h"

#include "legacy/KRCarPropMesh.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kVertexData = 34962;
constexpr int kMinifyTrilinear = 9987;
constexpr int kMagnifyLinear = 9729;
constexpr int kRepeat = 10497;
constexpr double kLegacyRoughness = 0.85;

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

template <typename T>
void append(std::vector<unsigned char>& bytes, const std::vector<T>& values)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + values.size() * sizeof(T));
    if (!values.empty()) {
        std::memcpy(bytes.data() + at, values.data(), values.size() * sizeof(T));
    }
}

// A view over one attribute block of buffer 0 and a float accessor over it.
int addAttribute(tinygltf::Model& document, std::size_t offset, std::size_t length, std::size_t count, int type)
{
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = kVertexData;
    document.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(document.bufferViews.size() - 1);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = count;
    accessor.type = type;
    document.accessors.push_back(accessor);
    return static_cast<int>(document.accessors.size() - 1);
}

void addGeometry(const KRCarPropMesh& mesh, tinygltf::Model& document, tinygltf::Primitive& primitive)
{
    const std::size_t n = mesh.positions.size();
    tinygltf::Buffer buffer;
    append(buffer.data, mesh.positions);
    append(buffer.data, mesh.normals);
    append(buffer.data, mesh.uvs);
    document.buffers.push_back(std::move(buffer));
    primitive.attributes["POSITION"] = addAttribute(document, 0, 12 * n, n, TINYGLTF_TYPE_VEC3);
    primitive.attributes["NORMAL"] = addAttribute(document, 12 * n, 12 * n, n, TINYGLTF_TYPE_VEC3);
    primitive.attributes["TEXCOORD_0"] = addAttribute(document, 24 * n, 8 * n, n, TINYGLTF_TYPE_VEC2);
    if (n > 0) {
        glm::vec3 low = mesh.positions.front();
        glm::vec3 high = low;
        for (const glm::vec3& position : mesh.positions) {
            low = glm::min(low, position);
            high = glm::max(high, position);
        }
        tinygltf::Accessor& positions = document.accessors[0];
        positions.minValues = {low.x, low.y, low.z};
        positions.maxValues = {high.x, high.y, high.z};
    }
}

void addMaterial(KRCarPropMesh& mesh, const std::string& name, tinygltf::Model& document)
{
    tinygltf::Image image;
    image.name = name;
    image.width = mesh.textureWidth;
    image.height = mesh.textureHeight;
    image.component = 4;
    image.bits = 8;
    image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image.image = std::move(mesh.rgba);
    document.images.push_back(std::move(image));
    tinygltf::Sampler sampler;
    sampler.minFilter = kMinifyTrilinear;
    sampler.magFilter = kMagnifyLinear;
    sampler.wrapS = kRepeat;
    sampler.wrapT = kRepeat;
    document.samplers.push_back(sampler);
    tinygltf::Texture texture;
    texture.sampler = 0;
    texture.source = 0;
    document.textures.push_back(texture);
    tinygltf::Material material;
    material.name = name;
    material.doubleSided = true;
    material.pbrMetallicRoughness.baseColorTexture.index = 0;
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = kLegacyRoughness;
    document.materials.push_back(material);
}

} // namespace

bool KRGLTFLegacyConverter::handles(const std::filesystem::path& path)
{
    const std::string extension = lowered(path.extension().string());
    return extension == ".car" || extension == ".3df";
}

bool KRGLTFLegacyConverter::convert(const std::filesystem::path& path, tinygltf::Model& document, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path.string();
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    KRCarPropMesh mesh;
    std::string message;
    const bool prop = lowered(path.extension().string()) == ".3df";
    if (!(prop ? KRCarPropMesh::parse3df(bytes.data(), bytes.size(), mesh, &message)
               : KRCarPropMesh::parse(bytes.data(), bytes.size(), mesh, &message))) {
        error = path.filename().string() + ": " + message;
        return false;
    }
    const std::string name = mesh.name.empty() ? path.stem().string() : mesh.name;
    tinygltf::Primitive primitive;
    addGeometry(mesh, document, primitive);
    addMaterial(mesh, name, document);
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = 0;
    tinygltf::Mesh gltfMesh;
    gltfMesh.name = name;
    gltfMesh.primitives.push_back(primitive);
    document.meshes.push_back(gltfMesh);
    tinygltf::Node node;
    node.name = name;
    node.mesh = 0;
    document.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    document.scenes.push_back(scene);
    document.defaultScene = 0;
    return true;
}
