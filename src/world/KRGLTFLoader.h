// Reads a glTF 2.0 file (.gltf JSON or .glb binary), or a legacy .car or .3df model converted to
// one, into a model record: the model vertices of every triangle primitive reached from the
// default scene, its material, the node tree and the node animations. Data that cannot be read
// safely is refused, never read past its buffer: a primitive with a bad accessor or an index at
// or past its vertex count is skipped, a node tree with a cycle fails the load, and every refusal
// is kept in problems() with its reason.
#pragma once
#include "world/KRGLTFModelData.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
struct Primitive;
} // namespace tinygltf
class KRGLTFAccessorReader;
class KRGLTFMaterialReader;

class KRGLTFLoader {
public:
    // A new model on every call; none on failure, with the reason in getLastError(). scale
    // multiplies every vertex position after the node transform.
    std::shared_ptr<KRGLTFModelData> load(const std::filesystem::path& path, float scale);

    const std::string& getLastError() const { return m_lastError; }
    // The data refused during the last load, one reason each.
    const std::vector<std::string>& problems() const { return m_problems; }

private:
    struct Load;

    bool loadFile(const std::filesystem::path& path, tinygltf::Model& document);
    bool buildNodeHierarchy(const tinygltf::Model& document, KRGLTFModelData& model);
    void processSceneGraph(Load& load);
    void processMeshes(Load& load);
    void processNodes(Load& load, const std::vector<int>& roots);
    void processPrimitive(Load& load, const tinygltf::Primitive& primitive, const glm::mat4& matrix, int node,
                          bool animated);
    void loadMorphTargets(Load& load, const tinygltf::Primitive& primitive, KRGLTFMeshData& mesh);
    void loadAnimations(const tinygltf::Model& document, KRGLTFModelData& model);
    void refuse(const std::string& problem);

    std::string m_lastError;
    std::vector<std::string> m_problems;
};
