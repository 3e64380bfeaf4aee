#include "legacy/KRSimpleGeometry.h"

#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <filesystem>
#include <stdexcept>

namespace {

using F = KRRhiVertexFormat;

void addAttribute(KRRhiVertexLayout& layout, int location, int buffer, int offset, KRRhiVertexFormat format)
{
    layout.attributes[layout.attributeCount++] = {location, buffer, offset, format};
}

// Position, texture coordinates (and normal) from the vertices; the matrix columns per instance.
KRRhiVertexLayout simpleLayout()
{
    KRRhiVertexLayout layout;
    layout.buffers[0] = {KRSimpleGeometry::kVertexStride, KRRhiPerVertex};
    layout.buffers[1] = {KRSimpleGeometry::kInstanceStride, KRRhiPerInstance};
    layout.bufferCount = 2;
    addAttribute(layout, 0, 0, 0, F::Float3);
    addAttribute(layout, 1, 0, 12, F::Float2);
    addAttribute(layout, 2, 0, 20, F::Float3);
    for (int column = 0; column < 4; ++column) {
        addAttribute(layout, 3 + column, 1, 16 * column, F::Float4);
    }
    return layout;
}

// What model programs read: the normal, a face value and the foliage attributes come from one
// constant element for the whole draw.
KRRhiVertexLayout meshLayout()
{
    KRRhiVertexLayout layout;
    layout.buffers[0] = {KRSimpleGeometry::kVertexStride, KRRhiPerVertex};
    layout.buffers[1] = {KRSimpleGeometry::kInstanceStride, KRRhiPerInstance};
    layout.buffers[2] = {KRSimpleGeometry::kMeshConstantBytes, KRRhiConstant};
    layout.bufferCount = 3;
    addAttribute(layout, 0, 0, 0, F::Float3);
    addAttribute(layout, 1, 0, 12, F::Float2);
    for (int column = 0; column < 4; ++column) {
        addAttribute(layout, 4 + column, 1, 16 * column, F::Float4);
    }
    addAttribute(layout, 2, 2, 0, F::Float3);
    addAttribute(layout, 3, 2, 12, F::Float);
    addAttribute(layout, 10, 2, 16, F::Float3);
    return layout;
}

} // namespace

KRRhiDevice* KRSimpleGeometry::s_shaderDevice = nullptr;
std::string KRSimpleGeometry::s_shaderFolder = "shaders";

void KRSimpleGeometry::setShaderFolder(std::string folder) { s_shaderFolder = std::move(folder); }

KRRhiDevice& KRSimpleGeometry::requireDevice()
{
    if (s_shaderDevice == nullptr) {
        throw std::runtime_error(kNoDeviceMessage);
    }
    return *s_shaderDevice;
}

KRSimpleGeometry::KRSimpleGeometry(std::vector<std::uint8_t> vertexBytes, std::unique_ptr<KRTexture> texture)
    : m_vertexBytes(std::move(vertexBytes)), m_texture(std::move(texture))
{
    loadObjectIntoMemoryBuffer();
}

KRSimpleGeometry::~KRSimpleGeometry() = default;

void KRSimpleGeometry::loadObjectIntoMemoryBuffer()
{
    KRRhiDevice& device = requireDevice();
    const std::filesystem::path folder(s_shaderFolder);
    m_shader = std::make_unique<ShaderProgram>(device, (folder / "simple_geo.vs").string(),
                                               (folder / "simple_geo.fs").string(), std::string(), std::string());
    m_vertexBytes.resize(m_vertexBytes.size() / kVertexStride * kVertexStride);
    m_vertexBuffer = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, m_vertexBytes.size()},
                                         m_vertexBytes.empty() ? nullptr : m_vertexBytes.data(), "SimpleGeometry vertices");
    m_instanceBuffer = device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "SimpleGeometry instances");
    const float constants[7] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};   // normal, face value, foliage
    m_meshConstants = device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, kMeshConstantBytes}, constants,
                                          "SimpleGeometry mesh constants");
    m_simpleLayout = simpleLayout();
    m_meshLayout = meshLayout();
}

void KRSimpleGeometry::draw(ShaderProgram& program, const KRRhiVertexLayout& layout, int streams, int instances,
                            const KRRhiFixedFunction* fixed)
{
    KRRhiDevice& device = requireDevice();
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout = layout;
    if (fixed != nullptr) {
        desc.fixedFunction = *fixed;
    }
    KRRhiCommandList& cmd = device.cmd();
    cmd.setPipeline(device.pipeline(desc));
    cmd.setVertexBuffer(0, *m_vertexBuffer);
    cmd.setVertexBuffer(1, *m_instanceBuffer);
    if (streams > 2) {
        cmd.setVertexBuffer(2, *m_meshConstants);
    }
    cmd.draw(vertexCount(), instances, 0);
}

void KRSimpleGeometry::Draw()
{
    if (m_texture) {
        m_texture->bind(*m_shader, "basic_texture", 0);
    }
    draw(*m_shader, m_simpleLayout, 2, 1, nullptr);
}

void KRSimpleGeometry::DrawInstances(const KRRhiFixedFunction* fixed)
{
    if (m_impostor) {
        m_shader->program->setInt("basic_texture", 0);
        m_shader->program->bindTexture("basic_texture", m_impostor.get());
    } else if (m_texture) {
        m_texture->bind(*m_shader, "basic_texture", 0);
    }
    draw(*m_shader, m_simpleLayout, 2, m_instanceCount, fixed);
}

void KRSimpleGeometry::DrawInstancesMeshLayout(ShaderProgram& program, const KRRhiFixedFunction* fixed)
{
    if (m_instanceCount == 0) {
        return;
    }
    draw(program, m_meshLayout, 3, m_instanceCount, fixed);
}

void KRSimpleGeometry::UpdateInstances(const std::vector<glm::mat4>& matrices)
{
    m_instanceBuffer->write(matrices.empty() ? nullptr : matrices.data(), matrices.size() * sizeof(glm::mat4));
    m_instanceCount = static_cast<int>(matrices.size());
}

void KRSimpleGeometry::Update(const Camera& camera)
{
    m_shader->program->setMat4("projection_view", camera.viewProjection);
}

void KRSimpleGeometry::Update(const glm::mat4& model, const Camera& camera)
{
    m_shader->program->setMat4("MVP", camera.viewProjection * model);
}

void KRSimpleGeometry::setImpostorTexture(std::unique_ptr<KRRhiTexture> texture, bool albedoIsBGR)
{
    m_impostor = std::move(texture);
    m_impostorIsBGR = albedoIsBGR;
}
