#include "support/GltfWriter.h"

#include <algorithm>
#include <cstring>

namespace krtest {

GltfWriter::GltfWriter()
{
    m_document.asset.version = "2.0";
    m_document.buffers.emplace_back();
}

int GltfWriter::addView(const void* data, std::size_t bytes)
{
    std::vector<unsigned char>& buffer = m_document.buffers[0].data;
    buffer.resize((buffer.size() + 3) / 4 * 4);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = bytes;
    buffer.resize(buffer.size() + bytes);
    std::memcpy(buffer.data() + view.byteOffset, data, bytes);
    m_document.bufferViews.push_back(view);
    return static_cast<int>(m_document.bufferViews.size() - 1);
}

int GltfWriter::addFloats(const std::vector<float>& values, int type)
{
    const int components = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(type));
    tinygltf::Accessor accessor;
    accessor.bufferView = addView(values.data(), values.size() * sizeof(float));
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.type = type;
    accessor.count = values.size() / static_cast<std::size_t>(components);
    if (type == TINYGLTF_TYPE_VEC3 && accessor.count > 0) {
        accessor.minValues = {values[0], values[1], values[2]};
        accessor.maxValues = accessor.minValues;
        for (std::size_t i = 0; i < values.size(); ++i) {
            accessor.minValues[i % 3] = std::min<double>(accessor.minValues[i % 3], values[i]);
            accessor.maxValues[i % 3] = std::max<double>(accessor.maxValues[i % 3], values[i]);
        }
    }
    m_document.accessors.push_back(accessor);
    return static_cast<int>(m_document.accessors.size() - 1);
}

int GltfWriter::addIndices(const std::vector<std::uint32_t>& values, int componentType)
{
    std::vector<unsigned char> bytes;
    const std::size_t size = componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                             : componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                                                                                       : 4;
    for (const std::uint32_t value : values) {
        for (std::size_t byte = 0; byte < size; ++byte) {
            bytes.push_back(static_cast<unsigned char>(value >> (8 * byte)));
        }
    }
    tinygltf::Accessor accessor;
    accessor.bufferView = addView(bytes.data(), bytes.size());
    accessor.componentType = componentType;
    accessor.type = TINYGLTF_TYPE_SCALAR;
    accessor.count = values.size();
    m_document.accessors.push_back(accessor);
    return static_cast<int>(m_document.accessors.size() - 1);
}

tinygltf::Primitive GltfWriter::triangle(int material)
{
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = addFloats({0, 0, 0, 1, 0, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC3);
    primitive.attributes["NORMAL"] = addFloats({0, 0, 1, 0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC3);
    primitive.attributes["TEXCOORD_0"] = addFloats({0, 0, 1, 0, 0, 1}, TINYGLTF_TYPE_VEC2);
    primitive.material = material;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    return primitive;
}

tinygltf::Primitive GltfWriter::indexedTriangles(const std::vector<float>& positions,
                                                 const std::vector<std::uint32_t>& indices)
{
    std::vector<float> normals;
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3) normals.insert(normals.end(), {0.0f, 1.0f, 0.0f});
    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = addFloats(positions, TINYGLTF_TYPE_VEC3);
    primitive.attributes["NORMAL"] = addFloats(normals, TINYGLTF_TYPE_VEC3);
    primitive.indices = addIndices(indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    return primitive;
}

tinygltf::Primitive GltfWriter::unitCube()
{
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i) corners.insert(corners.end(), {i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    return indexedTriangles(corners, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5});
}

int GltfWriter::addMesh(const std::vector<tinygltf::Primitive>& primitives)
{
    tinygltf::Mesh mesh;
    mesh.primitives = primitives;
    m_document.meshes.push_back(mesh);
    return static_cast<int>(m_document.meshes.size() - 1);
}

int GltfWriter::addNode(tinygltf::Node node)
{
    m_document.nodes.push_back(std::move(node));
    return static_cast<int>(m_document.nodes.size() - 1);
}

int GltfWriter::addMaterial(tinygltf::Material material)
{
    m_document.materials.push_back(std::move(material));
    return static_cast<int>(m_document.materials.size() - 1);
}

int GltfWriter::addTexture(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    tinygltf::Image image;
    image.width = width;
    image.height = height;
    image.component = 4;
    image.bits = 8;
    image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image.mimeType = "image/png";
    image.image = rgba;
    m_document.images.push_back(image);
    tinygltf::Texture texture;
    texture.source = static_cast<int>(m_document.images.size() - 1);
    m_document.textures.push_back(texture);
    return static_cast<int>(m_document.textures.size() - 1);
}

int GltfWriter::addAnimation(const std::string& name, int node, const std::string& path,
                             const std::vector<float>& times, const std::vector<float>& values, int valueType,
                             const std::string& interpolation)
{
    tinygltf::Animation animation;
    animation.name = name;
    tinygltf::AnimationSampler sampler;
    sampler.input = addFloats(times, TINYGLTF_TYPE_SCALAR);
    sampler.output = addFloats(values, valueType);
    sampler.interpolation = interpolation;
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = 0;
    channel.target_node = node;
    channel.target_path = path;
    animation.channels.push_back(channel);
    m_document.animations.push_back(animation);
    return static_cast<int>(m_document.animations.size() - 1);
}

void GltfWriter::setScene(const std::vector<int>& roots)
{
    tinygltf::Scene scene;
    scene.nodes = roots;
    m_document.scenes = {scene};
    m_document.defaultScene = 0;
}

bool GltfWriter::write(const std::filesystem::path& path, bool binary) const
{
    tinygltf::TinyGLTF writer;
    return writer.WriteGltfSceneToFile(&m_document, path.string(), true, true, true, binary);
}

} // namespace krtest
