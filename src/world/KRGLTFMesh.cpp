#include "world/KRGLTFMesh.h"

#include "render/core/KRPBRMaterial.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <numeric>

namespace {

constexpr glm::vec4 kNoTangent{1.0f, 0.0f, 0.0f, 1.0f};

template <typename T>
std::unique_ptr<KRRhiBuffer> staticBuffer(KRRhiDevice& device, int kind, const std::vector<T>& values,
                                          const char* label)
{
    KRRhiBufferDesc desc;
    desc.kind = kind;
    desc.size = values.size() * sizeof(T);
    return device.createBuffer(desc, values.empty() ? nullptr : values.data(), label);
}

// Bindings: 0 vertices, 1 instance matrices, 2 tangents (one value for the whole draw without
// any), 3 vertex indices; the locations the gltf_pbr stages read.
KRRhiVertexLayout gltfLayout(bool tangents)
{
    KRRhiVertexLayout layout;
    layout.buffers[0] = {static_cast<int>(sizeof(Vertex)), KRRhiPerVertex};
    layout.buffers[1] = {static_cast<int>(sizeof(glm::mat4)), KRRhiPerInstance};
    layout.buffers[2] = {static_cast<int>(sizeof(glm::vec4)), tangents ? KRRhiPerVertex : KRRhiConstant};
    layout.buffers[3] = {static_cast<int>(sizeof(std::uint32_t)), KRRhiPerVertex};
    layout.bufferCount = 4;
    const KRRhiVertexAttribute attributes[] = {
        {0, 0, static_cast<int>(offsetof(Vertex, position)), KRRhiVertexFormat::Float3},
        {1, 0, static_cast<int>(offsetof(Vertex, uv)), KRRhiVertexFormat::Float2},
        {2, 0, static_cast<int>(offsetof(Vertex, normal)), KRRhiVertexFormat::Float3},
        {3, 0, static_cast<int>(offsetof(Vertex, faceValue)), KRRhiVertexFormat::Float},
        {4, 1, 0, KRRhiVertexFormat::Float4},
        {5, 1, 16, KRRhiVertexFormat::Float4},
        {6, 1, 32, KRRhiVertexFormat::Float4},
        {7, 1, 48, KRRhiVertexFormat::Float4},
        {8, 2, 0, KRRhiVertexFormat::Float4},
        {9, 3, 0, KRRhiVertexFormat::UInt},
    };
    for (const KRRhiVertexAttribute& attribute : attributes) {
        layout.attributes[static_cast<std::size_t>(layout.attributeCount++)] = attribute;
    }
    return layout;
}

} // namespace

KRGLTFMesh::KRGLTFMesh(KRRhiDevice& device, std::vector<Vertex> vertices, std::vector<std::uint32_t> indices,
                       std::shared_ptr<KRPBRMaterial> material, std::vector<glm::vec4> tangents)
    : m_device(device), m_vertices(std::move(vertices)), m_indices(std::move(indices)),
      m_material(std::move(material)), m_tangents(std::move(tangents))
{
    setupMesh();
    computeAABB();
}

KRGLTFMesh::~KRGLTFMesh() = default;
KRGLTFMesh::KRGLTFMesh(KRGLTFMesh&&) noexcept = default;

void KRGLTFMesh::setupMesh()
{
    m_vertexBuffer = staticBuffer(m_device, KRRhiVertexData, m_vertices, "GLTF vertices");
    m_indexBuffer = staticBuffer(m_device, KRRhiIndexData, m_indices, "GLTF indices");
    KRRhiBufferDesc dynamic;
    dynamic.usage = KRRhiBufferDynamic;
    m_instanceBuffer = m_device.createBuffer(dynamic, nullptr, "GLTF instances");
    m_tangentBuffer = staticBuffer(m_device, KRRhiVertexData,
                                   m_tangents.empty() ? std::vector<glm::vec4>{kNoTangent} : m_tangents,
                                   "GLTF tangents");
    std::vector<std::uint32_t> vertexIds(m_vertices.size());
    std::iota(vertexIds.begin(), vertexIds.end(), 0u);
    m_vertexIdBuffer = staticBuffer(m_device, KRRhiVertexData, vertexIds, "GLTF vertex indices");
    m_layout = gltfLayout(!m_tangents.empty());
}

void KRGLTFMesh::computeAABB()
{
    if (m_vertices.empty()) {
        m_boundsMin = m_boundsMax = glm::vec3(0.0f);
        return;
    }
    m_boundsMin = m_boundsMax = m_vertices.front().position;
    for (const Vertex& vertex : m_vertices) {
        m_boundsMin = glm::min(m_boundsMin, vertex.position);
        m_boundsMax = glm::max(m_boundsMax, vertex.position);
    }
}

void KRGLTFMesh::transformVertices(const glm::vec3& offset, float scale)
{
    for (Vertex& vertex : m_vertices) {
        vertex.position = (vertex.position + offset) * scale;
    }
    m_vertexBuffer->write(m_vertices.data(), m_vertices.size() * sizeof(Vertex));
    computeAABB();
}

void KRGLTFMesh::updateInstances(const std::vector<glm::mat4>& matrices)
{
    m_instanceCount = static_cast<unsigned>(matrices.size());
    m_instancesReplaced = false;
    if (!matrices.empty()) {
        m_instanceBuffer->write(matrices.data(), matrices.size() * sizeof(glm::mat4));
    }
}

void KRGLTFMesh::drawIndexed(ShaderProgram& program, int instances, const KRRhiFixedFunction* fixedFunction)
{
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout = m_layout;
    if (fixedFunction != nullptr) {
        desc.fixedFunction = *fixedFunction;
    }
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(desc));
    cmd.setVertexBuffer(0, *m_vertexBuffer);
    cmd.setVertexBuffer(1, *m_instanceBuffer);
    cmd.setVertexBuffer(2, *m_tangentBuffer);
    cmd.setVertexBuffer(3, *m_vertexIdBuffer);
    cmd.setIndexBuffer(*m_indexBuffer, KRRhiIndexFormat::UInt32);
    cmd.drawIndexed(static_cast<int>(m_indices.size()), instances, 0, 0);
}

void KRGLTFMesh::drawInstances(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction)
{
    if (program == nullptr || m_instanceCount == 0) {
        return;
    }
    if (m_material) {
        m_material->bind(*program);
    }
    if (fixedFunction == nullptr) {
        drawIndexed(*program, static_cast<int>(m_instanceCount), nullptr);
        return;
    }
    const KRRhiFixedFunction state = m_material ? m_material->renderState(*fixedFunction) : *fixedFunction;
    drawIndexed(*program, static_cast<int>(m_instanceCount), &state);
}

void KRGLTFMesh::drawInstancesRaw(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction)
{
    if (program != nullptr && m_instanceCount != 0) {
        drawIndexed(*program, static_cast<int>(m_instanceCount), fixedFunction);
    }
}

void KRGLTFMesh::draw(ShaderProgram* program, const glm::mat4& matrix)
{
    updateInstances({matrix});
    m_instancesReplaced = true;
    if (program == nullptr) {
        return;
    }
    if (m_material) {
        m_material->bind(*program);
    }
    drawIndexed(*program, 1, nullptr);
}

void KRGLTFMesh::drawDepthOnly(ShaderProgram* program, const KRRhiFixedFunction* fixedFunction)
{
    if (program != nullptr) {
        drawIndexed(*program, 1, fixedFunction);
    }
}

void KRGLTFMesh::setNodes(int sourceNode, int animatedNode)
{
    m_sourceNode = sourceNode;
    m_animatedNode = animatedNode;
}
