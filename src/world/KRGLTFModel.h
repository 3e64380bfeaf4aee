// A glTF model on the GPU: its meshes, node tree and node animations, the matrices of every copy
// placed in the world, and the lighting its owner gives it. All copies of a mesh are drawn with
// one instanced draw, through the shared gltf_pbr program or a program the owner supplies.
#pragma once
#include "world/KRGLTFMesh.h"
#include "world/KRGLTFNodeTree.h"
#include "world/KRLightGrid.h"

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Camera;
class ShaderProgram;
class V2MapFile;
class V2MapRscFile;
struct KRRhiFixedFunction;

class KRGLTFModel {
public:
    explicit KRGLTFModel(std::string name) : m_name(std::move(name)) {}

    void addMesh(std::shared_ptr<KRGLTFMesh> mesh);
    void computeCombinedAABB();
    // Centres the model on the origin with its largest extent 1; a model of no extent is kept.
    void normalizeVertices();

    void addInstance(const glm::mat4& matrix);
    void clearInstances();
    // Writes the drawn list (the subset when one is set) to every mesh.
    void updateInstances();
    // Draws only the instances at these positions (in this order); none draws all again.
    void setDrawSubset(const std::optional<std::vector<int>>& positions);
    const std::vector<glm::mat4>& getInstances() const { return m_instances; }

    // Through the shared gltf_pbr program.
    void render(const Camera& camera, const KRRhiFixedFunction* fixedFunction);
    void renderWithShader(ShaderProgram* program, const Camera& camera, const KRRhiFixedFunction* fixedFunction);
    // Without the materials and their render states.
    void renderWithShaderRaw(ShaderProgram* program, const Camera& camera, const KRRhiFixedFunction* fixedFunction);
    void renderDepthOnly(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction);
    // The top-view map: every copy, no fog of the world, no dynamic light.
    void renderForMap(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& cameraPos);
    void setupShaderUniforms(ShaderProgram& program, const Camera& camera);

    void setMapContext(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources);
    void setWindInfluence(float influence) { m_windInfluence = influence; }
    void setDistanceColor(const glm::vec4& colour) { m_distanceColor = colour; }
    void setVisibilityMultiplier(float multiplier) { m_visibilityMultiplier = multiplier; }
    void setLightDirection(const glm::vec3& direction) { m_lightDirection = direction; }
    void setAmbientBoost(float boost) { m_ambientBoost = boost; }
    void setGrassFadeRange(float start, float end);
    // 0 day, 1 dusk, 2 night; other values are clamped.
    void setTimeOfDay(int timeOfDay);
    int getTimeOfDay() const { return m_timeOfDay; }
    void setAllMeshesDoubleSided(bool doubleSided);
    void setAllMeshesAlphaMode(int mode);

    // The shared gltf_pbr program, its LOW_QUALITY build while the models' low-quality switch is on.
    static std::shared_ptr<ShaderProgram> getShader();

    // The node tree with its animations: setAnimation, updateAnimation, looping and the rest.
    KRGLTFNodeTree& nodeTree() { return m_nodeTree; }
    const KRGLTFNodeTree& nodeTree() const { return m_nodeTree; }
    void setNodeTree(KRGLTFNodeTree tree) { m_nodeTree = std::move(tree); }

    const std::string& getName() const { return m_name; }
    const std::vector<std::shared_ptr<KRGLTFMesh>>& getMeshes() const { return m_meshes; }
    const glm::vec3& getBoundsMin() const { return m_boundsMin; }
    const glm::vec3& getBoundsMax() const { return m_boundsMax; }
    bool isInstancesDirty() const { return m_instancesDirty; }

    float dawnFogIntensity = 0.0f; // set directly by the owner
    float interiorLight = 1.0f;    // set directly by the owner
    KRLightGridView lightGrid;     // room light grid, set directly by the owner
    KRLightGridView lampGrid;      // lamp grid with its room texture, set directly by the owner

private:
    void renderWithShaderImpl(ShaderProgram* program, const Camera& camera, bool raw,
                              const KRRhiFixedFunction* fixedFunction);
    const std::vector<glm::mat4>& drawnInstances() const { return m_useSubset ? m_subsetInstances : m_instances; }
    bool hasAnimatedNodes() const;
    // The node matrix a mesh is drawn with, or none.
    const glm::mat4* animatedMatrixOf(const KRGLTFMesh& mesh) const;
    // Writes the drawn list, each times the mesh's node matrix, to the mesh.
    void writeAnimatedInstances(KRGLTFMesh& mesh, const std::vector<glm::mat4>& drawn);
    bool anyMeshInstancesReplaced() const;
    void setTerrainUniforms(ShaderProgram& program) const;
    void setLightGridUniforms(ShaderProgram& program, float seconds) const;

    std::string m_name;
    std::vector<std::shared_ptr<KRGLTFMesh>> m_meshes;
    std::vector<glm::mat4> m_instances;
    std::vector<glm::mat4> m_subsetInstances;
    std::vector<glm::mat4> m_scratch; // per-mesh instance matrices of animated nodes
    bool m_useSubset = false;
    bool m_instancesDirty = false;
    glm::vec3 m_boundsMin{0.0f};
    glm::vec3 m_boundsMax{0.0f};
    float m_windInfluence = 0.0f;
    glm::vec4 m_distanceColor{0.7f, 0.8f, 0.9f, 1.0f};
    float m_visibilityMultiplier = 1.0f;
    int m_timeOfDay = 0;
    glm::vec3 m_lightDirection{-0.4f, -0.85f, -0.4f};
    float m_ambientBoost = 0.0f;
    float m_grassFadeStart = 0.0f;
    float m_grassFadeEnd = 0.0f;
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_resources;
    KRGLTFNodeTree m_nodeTree;
};
