#include "world/KRGLTFLoader.h"

#include "world/KRGLTFAccessorReader.h"
#include "world/KRGLTFAnimationReader.h"
#include "world/KRGLTFFileGuard.h"
#include "world/KRGLTFLegacyConverter.h"
#include "world/KRGLTFMaterialReader.h"

#include <tiny_gltf.h>

#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cctype>
#include <iostream>
#include <system_error>
#include <utility>

struct KRGLTFLoader::Load {
    const tinygltf::Model& document;
    KRGLTFModelData& model;
    float scale;
    KRGLTFAccessorReader accessors;
    KRGLTFMaterialReader materials;
};

namespace {

std::string lowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

glm::vec3 vec3Of(const std::vector<double>& values)
{
    return {values[0], values[1], values[2]};
}

// The node's local transform: its 16-value matrix, else translation x rotation x scale.
glm::mat4 getNodeTransform(const tinygltf::Node& node)
{
    if (node.matrix.size() == 16) {
        glm::dmat4 matrix = glm::make_mat4(node.matrix.data());
        return glm::mat4(matrix);
    }
    glm::mat4 transform(1.0f);
    if (node.translation.size() == 3) {
        transform = glm::translate(transform, vec3Of(node.translation));
    }
    if (node.rotation.size() == 4) {
        const glm::quat rotation(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                 static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
        transform *= glm::mat4_cast(rotation);
    }
    if (node.scale.size() == 3) {
        transform = glm::scale(transform, vec3Of(node.scale));
    }
    return transform;
}

// Rest pose from the node's translation, rotation and scale, or from its matrix taken apart.
void readRestPose(const tinygltf::Node& source, KRGLTFNode& node)
{
    if (source.matrix.size() == 16) {
        glm::vec3 skew;
        glm::vec4 perspective;
        glm::decompose(getNodeTransform(source), node.restScale, node.restRotation, node.restTranslation, skew,
                       perspective);
        return;
    }
    if (source.translation.size() == 3) {
        node.restTranslation = vec3Of(source.translation);
    }
    if (source.rotation.size() == 4) {
        node.restRotation = glm::quat(static_cast<float>(source.rotation[3]), static_cast<float>(source.rotation[0]),
                                      static_cast<float>(source.rotation[1]), static_cast<float>(source.rotation[2]));
    }
    if (source.scale.size() == 3) {
        node.restScale = vec3Of(source.scale);
    }
}

// The first node whose chain of parents comes back to itself, or -1.
int firstNodeInCycle(const std::vector<KRGLTFNode>& nodes)
{
    for (std::size_t start = 0; start < nodes.size(); ++start) {
        int current = nodes[start].parent;
        for (std::size_t steps = 0; current >= 0 && steps <= nodes.size(); ++steps) {
            if (current == static_cast<int>(start)) {
                return static_cast<int>(start);
            }
            current = nodes[static_cast<std::size_t>(current)].parent;
        }
    }
    return -1;
}

const float* entry(const std::vector<float>& values, std::size_t element, std::size_t width)
{
    return (element + 1) * width <= values.size() ? values.data() + element * width : nullptr;
}

} // namespace

std::shared_ptr<KRGLTFModelData> KRGLTFLoader::load(const std::filesystem::path& path, float scale)
{
    m_lastError.clear();
    m_problems.clear();
    tinygltf::Model document;
    if (!loadFile(path, document)) {
        return nullptr;
    }
    auto model = std::make_shared<KRGLTFModelData>();
    model->name = path.filename().string();
    if (!buildNodeHierarchy(document, *model)) {
        return nullptr;
    }
    Load load{document, *model, scale, KRGLTFAccessorReader(document), KRGLTFMaterialReader(document)};
    processSceneGraph(load);
    if (model->meshes.empty()) {
        m_lastError = "No meshes found in glTF file";
        return nullptr;
    }
    loadAnimations(document, *model);
    std::cout << "[KRGLTFLoader] Loaded '" << model->name << "' with " << model->meshes.size() << " mesh(es)";
    if (const std::size_t morphs = model->morphTargetCount(); morphs != 0) {
        std::cout << ", " << morphs << " morph target(s)";
    }
    if (!model->animations.empty()) {
        std::cout << ", " << model->animations.size() << " animation(s)";
    }
    std::cout << '\n';
    return model;
}

bool KRGLTFLoader::loadFile(const std::filesystem::path& path, tinygltf::Model& document)
{
    tinygltf::TinyGLTF reader;
    KRGLTFFileGuard guard(path);
    reader.SetFsCallbacks(guard.callbacks());
    std::string error;
    std::string warning;
    // Absolute, so that external files resolve beside the model even for a bare file name.
    std::error_code ignored;
    const std::string file = std::filesystem::absolute(path, ignored).string();
    bool loaded = false;
    if (KRGLTFLegacyConverter::handles(path)) {
        loaded = KRGLTFLegacyConverter::convert(path, document, error);
    } else if (lowerExtension(path) == ".glb") {
        loaded = reader.LoadBinaryFromFile(&document, &error, &warning, file);
    } else {
        loaded = reader.LoadASCIIFromFile(&document, &error, &warning, file);
    }
    for (const std::string& refusal : guard.refusals()) {
        refuse(refusal);
    }
    if (!warning.empty()) {
        std::cout << "[KRGLTFLoader] Warning: " << warning << '\n';
    }
    if (!loaded) {
        m_lastError = error.empty() ? "Unknown error loading glTF file" : error;
        std::cout << "[KRGLTFLoader] Error: " << m_lastError << '\n';
    }
    return loaded;
}

bool KRGLTFLoader::buildNodeHierarchy(const tinygltf::Model& document, KRGLTFModelData& model)
{
    model.nodes.reserve(document.nodes.size());
    for (const tinygltf::Node& source : document.nodes) {
        KRGLTFNode node;
        node.name = source.name;
        node.mesh = source.mesh;
        node.children = source.children;
        readRestPose(source, node);
        node.translation = node.restTranslation;
        node.rotation = node.restRotation;
        node.scale = node.restScale;
        model.nodes.push_back(std::move(node));
    }
    for (std::size_t parent = 0; parent < model.nodes.size(); ++parent) {
        for (const int child : model.nodes[parent].children) {
            if (child < 0 || static_cast<std::size_t>(child) >= model.nodes.size()) {
                continue;
            }
            if (model.nodes[static_cast<std::size_t>(child)].parent >= 0) {
                m_lastError = "Node " + std::to_string(child) + " has more than one parent";
                return false;
            }
            model.nodes[static_cast<std::size_t>(child)].parent = static_cast<int>(parent);
        }
    }
    if (const int cycle = firstNodeInCycle(model.nodes); cycle >= 0) {
        m_lastError = "Node hierarchy has a cycle at node " + std::to_string(cycle);
        return false;
    }
    const std::size_t scene = static_cast<std::size_t>(std::max(document.defaultScene, 0));
    if (scene < document.scenes.size()) {
        model.rootNodes = document.scenes[scene].nodes;
    }
    return true;
}

void KRGLTFLoader::processSceneGraph(Load& load)
{
    const std::size_t scene = static_cast<std::size_t>(std::max(load.document.defaultScene, 0));
    if (scene >= load.document.scenes.size()) {
        std::cout << "[KRGLTFLoader] No scene found, processing meshes directly\n";
        processMeshes(load);
        return;
    }
    processNodes(load, load.document.scenes[scene].nodes);
}

void KRGLTFLoader::processMeshes(Load& load)
{
    for (const tinygltf::Mesh& mesh : load.document.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            processPrimitive(load, primitive, glm::mat4(1.0f), -1, false);
        }
    }
}

// Walks the node tree from the roots without recursion, so that deep trees cannot exhaust the
// stack; the hierarchy is known to be free of cycles here.
void KRGLTFLoader::processNodes(Load& load, const std::vector<int>& roots)
{
    const bool animated = !load.document.animations.empty();
    std::vector<std::pair<int, glm::mat4>> pending;
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        pending.emplace_back(*root, glm::mat4(1.0f));
    }
    while (!pending.empty()) {
        const auto [index, parentMatrix] = pending.back();
        pending.pop_back();
        if (index < 0 || static_cast<std::size_t>(index) >= load.document.nodes.size()) {
            continue;
        }
        const tinygltf::Node& node = load.document.nodes[static_cast<std::size_t>(index)];
        const glm::mat4 world = parentMatrix * getNodeTransform(node);
        if (node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < load.document.meshes.size()) {
            const tinygltf::Mesh& mesh = load.document.meshes[static_cast<std::size_t>(node.mesh)];
            for (const tinygltf::Primitive& primitive : mesh.primitives) {
                processPrimitive(load, primitive, animated ? glm::mat4(1.0f) : world, index, animated);
            }
        }
        for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) {
            pending.emplace_back(*child, world);
        }
    }
}

void KRGLTFLoader::processPrimitive(Load& load, const tinygltf::Primitive& primitive, const glm::mat4& matrix,
                                    int node, bool animated)
{
    if (primitive.mode != -1 && primitive.mode != TINYGLTF_MODE_TRIANGLES) {
        std::cout << "[KRGLTFLoader] Skipping non-triangle primitive (mode=" << primitive.mode << ")\n";
        return;
    }
    const auto position = primitive.attributes.find("POSITION");
    if (position == primitive.attributes.end()) {
        std::cout << "[KRGLTFLoader] Primitive missing POSITION attribute\n";
        return;
    }
    std::string problem;
    const std::optional<std::vector<float>> positions = load.accessors.floats(position->second, problem);
    if (!positions) {
        refuse("POSITION " + problem);
        return;
    }
    if (positions->empty()) {
        return;
    }
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<float> tangents;
    const std::pair<const char*, std::vector<float>*> optional[] = {
        {"NORMAL", &normals}, {"TEXCOORD_0", &texCoords}, {"TANGENT", &tangents}};
    for (const auto& [name, values] : optional) {
        const auto attribute = primitive.attributes.find(name);
        if (attribute == primitive.attributes.end()) {
            continue;
        }
        std::optional<std::vector<float>> read = load.accessors.floats(attribute->second, problem);
        if (!read) {
            refuse(std::string(name) + " " + problem);
            return;
        }
        *values = std::move(*read);
    }
    const std::size_t vertexCount = positions->size() / 3;
    std::vector<std::uint32_t> indices;
    if (primitive.indices < 0) {
        indices.resize(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            indices[i] = static_cast<std::uint32_t>(i);
        }
    } else {
        std::optional<std::vector<std::uint32_t>> read = load.accessors.indices(primitive.indices, problem);
        if (!read) {
            refuse("indices: " + problem);
            return;
        }
        indices = std::move(*read);
        if (const auto past = std::find_if(indices.begin(), indices.end(),
                                           [&](std::uint32_t index) { return index >= vertexCount; });
            past != indices.end()) {
            refuse("index " + std::to_string(*past) + " is at or past the vertex count " + std::to_string(vertexCount));
            return;
        }
    }
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(matrix)));
    KRGLTFMeshData mesh;
    mesh.vertices.reserve(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const float* p = positions->data() + i * 3;
        const glm::vec3 placed = glm::vec3(matrix * glm::vec4(p[0], p[1], p[2], 1.0f)) * load.scale;
        const float* n = entry(normals, i, 3);
        const glm::vec3 normal = glm::normalize(normalMatrix * (n ? glm::vec3(n[0], n[1], n[2]) : glm::vec3(0, 1, 0)));
        const float* uv = entry(texCoords, i, 2);
        mesh.vertices.emplace_back(placed, uv ? glm::vec2(uv[0], uv[1]) : glm::vec2(0.0f), normal, false, 1.0f, 0u,
                                   0u);
    }
    if (!tangents.empty()) {
        mesh.tangents.reserve(vertexCount);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            const float* t = entry(tangents, i, 4);
            mesh.tangents.push_back(t ? glm::vec4(glm::normalize(normalMatrix * glm::vec3(t[0], t[1], t[2])), t[3])
                                      : glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
        }
    }
    mesh.indices = std::move(indices);
    mesh.material = load.materials.load(primitive.material);
    if (!mesh.material) {
        mesh.material = std::make_shared<KRGLTFMaterialData>();
    }
    mesh.sourceNode = node;
    mesh.animatedNode = animated ? node : -1;
    loadMorphTargets(load, primitive, mesh);
    load.model.meshes.push_back(std::move(mesh));
}

void KRGLTFLoader::loadMorphTargets(Load& load, const tinygltf::Primitive& primitive, KRGLTFMeshData& mesh)
{
    const std::size_t deltaCount = mesh.vertices.size() * 3;
    for (const std::map<std::string, int>& target : primitive.targets) {
        const auto position = target.find("POSITION");
        if (position == target.end()) {
            continue;
        }
        std::string problem;
        std::optional<std::vector<float>> deltas = load.accessors.floats(position->second, problem);
        if (deltas && deltas->size() != deltaCount) {
            problem = "morph target POSITION deltas do not match the vertex count";
        }
        if (!deltas || deltas->size() != deltaCount) {
            refuse("morph target: " + problem);
            continue;
        }
        KRGLTFMorphTarget morph;
        morph.positionDeltas = std::move(*deltas);
        const tinygltf::Accessor& bounds = load.document.accessors[static_cast<std::size_t>(position->second)];
        if (bounds.minValues.size() >= 3 && bounds.maxValues.size() >= 3) {
            morph.minDelta = vec3Of(bounds.minValues);
            morph.maxDelta = vec3Of(bounds.maxValues);
        }
        if (const auto normal = target.find("NORMAL"); normal != target.end()) {
            std::optional<std::vector<float>> normalDeltas = load.accessors.floats(normal->second, problem);
            if (normalDeltas && normalDeltas->size() == deltaCount) {
                morph.normalDeltas = std::move(*normalDeltas);
            } else {
                refuse("morph target NORMAL deltas dropped: " + (normalDeltas ? "count differs" : problem));
            }
        }
        mesh.morphTargets.push_back(std::move(morph));
    }
    if (!mesh.morphTargets.empty()) {
        std::cout << "[KRGLTFLoader]   " << mesh.morphTargets.size() << " morph target(s) loaded ("
                  << mesh.vertices.size() << " vertices each)\n";
    }
}

void KRGLTFLoader::loadAnimations(const tinygltf::Model& document, KRGLTFModelData& model)
{
    const KRGLTFAnimationReader reader(document);
    for (std::size_t index = 0; index < document.animations.size(); ++index) {
        std::string problem;
        if (std::shared_ptr<KRGLTFAnimation> animation = reader.load(static_cast<int>(index), problem)) {
            model.animations.push_back(std::move(animation));
        } else {
            refuse("animation " + std::to_string(index) + " skipped: " + problem);
        }
    }
}

void KRGLTFLoader::refuse(const std::string& problem)
{
    std::cout << "[KRGLTFLoader] Refused " << problem << '\n';
    m_problems.push_back(problem);
}
