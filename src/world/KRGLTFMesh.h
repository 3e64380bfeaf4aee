// One GPU-resident glTF triangle mesh with its PBR material: model vertices, 32-bit indices,
// tangents, the vertex index of every vertex and a dynamic buffer of instance matrices, drawn as
// one instanced, indexed draw.
#pragma once
#include "world/KRGLTFModelData.h"

#include "rhi/KRRhiTypes.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class KRPBRMaterial;
class KRRhiBuffer;
class KRRhiDevice;
class ShaderProgram;

class KRGLTFMesh {
public:
    KRGLTFMesh(KRRhiDevice& device, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices,
               std::shared_ptr<KRPBRMaterial> material, std::vector<glm::vec4> tangents);
    ~KRGLTFMesh();
    KRGLTFMesh(KRGLTFMesh&&) noexcept;
    KRGLTFMesh(const KRGLTFMesh&) = delete;
    KRGLTFMesh& operator=(const KRGLTFMesh&) = delete;

    void computeAABB();
    // Every position becomes (position + offset) x scale; the vertex buffer is rewritten.
    void transformVertices(const glm::vec3& offset, float scale);
    // The matrices become the instances drawn next; an empty list draws none and writes nothing.
    void updateInstances(const std::vector<glm::mat4>& matrices);

    void drawIndexed(ShaderProgram& program, int instances, const KRRhiFixedFunction* fixedFunction);
    // With the material bound and its render state (when a state is given).
    void drawInstances(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction);
    // Neither material nor state.
    void drawInstancesRaw(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction);
    // One copy at matrix, which becomes the only instance: the instances last given are gone
    // until the next updateInstances (instancesReplaced tells the model so).
    void draw(ShaderProgram* program, const glm::mat4& matrix);
    // One instance (the first of the instance buffer) without the material.
    void drawDepthOnly(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction);

    void addMorphTarget(KRGLTFMorphTarget target) { m_morphTargets.push_back(std::move(target)); }
    void setNodes(int sourceNode, int animatedNode);

    const std::vector<Vertex>& getVertices() const { return m_vertices; }
    const std::vector<std::uint32_t>& getIndices() const { return m_indices; }
    const std::shared_ptr<KRPBRMaterial>& getMaterial() const { return m_material; }
    const std::vector<glm::vec4>& getTangents() const { return m_tangents; }
    const std::vector<KRGLTFMorphTarget>& getMorphTargets() const { return m_morphTargets; }
    const glm::vec3& getBoundsMin() const { return m_boundsMin; }
    const glm::vec3& getBoundsMax() const { return m_boundsMax; }
    int getSourceNode() const { return m_sourceNode; }
    int getAnimatedNode() const { return m_animatedNode; }
    unsigned getInstanceCount() const { return m_instanceCount; }
    bool instancesReplaced() const { return m_instancesReplaced; }
    const KRRhiVertexLayout& getLayout() const { return m_layout; }

private:
    void setupMesh();

    KRRhiDevice& m_device;
    std::vector<Vertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::shared_ptr<KRPBRMaterial> m_material;
    std::vector<glm::vec4> m_tangents;
    std::vector<KRGLTFMorphTarget> m_morphTargets;
    std::unique_ptr<KRRhiBuffer> m_vertexBuffer;
    std::unique_ptr<KRRhiBuffer> m_indexBuffer;
    std::unique_ptr<KRRhiBuffer> m_tangentBuffer;
    std::unique_ptr<KRRhiBuffer> m_instanceBuffer;
    std::unique_ptr<KRRhiBuffer> m_vertexIdBuffer;
    KRRhiVertexLayout m_layout;
    unsigned m_instanceCount = 0;
    bool m_instancesReplaced = false; // draw wrote its one matrix over the instances last given
    glm::vec3 m_boundsMin{0.0f};
    glm::vec3 m_boundsMax{0.0f};
    int m_animatedNode = -1;
    int m_sourceNode = -1;
};
