#include "render/KRBrushPreview.h"

#include <cmath>
#include <exception>
#include <iostream>

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

namespace {

constexpr int kRings = 8, kSegments = 64, kCells = 16;
constexpr float kTileSize = 16.0f;
constexpr float kFullTurn = 6.28318530717959f;

KRRhiPipelineDesc overlayPipeline(KRRhiShaderProgram& program)
{
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout.bufferCount = 1;
    desc.layout.buffers[0] = {20, KRRhiPerVertex};
    desc.layout.attributeCount = 2;
    desc.layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    desc.layout.attributes[1] = {1, 0, 12, KRRhiVertexFormat::Float2};
    desc.fixedFunction = KRRhiFixedFunction{};
    KRRhiFixedFunction& state = *desc.fixedFunction;
    state.depth = {true, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;
    state.depthBias = -1.0f;
    state.slopeBias = -1.0f;
    return desc;
}

} // namespace

KRBrushPreview::KRBrushPreview() = default;

KRBrushPreview::~KRBrushPreview() { cleanup(); }

bool KRBrushPreview::initialize(KRRhiDevice& device, const std::string& shaderFolder)
{
    m_device = &device;
    if (m_initialized) return true;
    const std::string stem = shaderFolder + "/brush_preview";
    try {
        m_program = std::make_unique<ShaderProgram>(device, stem + ".vs", stem + ".fs", "", "");
    } catch (const std::exception& error) {
        std::cout << "[BrushPreview] Failed to load shader: " << error.what() << "\n";
        return false;
    }
    createBuffers();
    m_initialized = true;
    std::cout << "[BrushPreview] Initialized successfully\n";
    return true;
}

void KRBrushPreview::createBuffers()
{
    KRRhiBufferDesc desc;
    desc.usage = KRRhiBufferDynamic;
    m_buffer = m_device->createBuffer(desc, nullptr, "Brush preview mesh");
}

void KRBrushPreview::cleanup()
{
    m_buffer.reset();
    m_program.reset();
    m_initialized = false;
}

void KRBrushPreview::push(float x, float z, float localX, float localZ)
{
    m_vertices.insert(m_vertices.end(), {x, m_heightAt(x, z) + kLift, z, localX, localZ});
}

void KRBrushPreview::updateCircleGeometry(const glm::vec3& c, float radius)
{
    if (!m_heightAt) return;
    m_vertices.clear();
    m_vertices.reserve(std::size_t(kCircleVertices) * 5);
    const auto point = [&](float r, float angle) {
        const float lx = r * std::cos(angle), lz = r * std::sin(angle);
        push(c.x + lx * radius, c.z + lz * radius, lx, lz);
    };
    for (int k = 0; k < kRings; ++k) {
        const float inner = float(k) / kRings, outer = float(k + 1) / kRings;
        for (int s = 0; s < kSegments; ++s) {
            const float a0 = float(s) * kFullTurn / kSegments, a1 = float(s + 1) * kFullTurn / kSegments;
            point(inner, a0), point(outer, a0), point(outer, a1);
            point(inner, a0), point(outer, a1), point(inner, a1);
        }
    }
}

void KRBrushPreview::updateSquareGeometry(const glm::vec3& c, float radius)
{
    if (!m_heightAt) return;
    m_vertices.clear();
    m_vertices.reserve(std::size_t(kSquareVertices) * 5);
    const auto point = [&](float u, float w) { push(c.x + u * radius, c.z + w * radius, u, w); };
    for (int j = 0; j < kCells; ++j) {
        const float w0 = 2.0f * float(j) / kCells - 1.0f, w1 = 2.0f * float(j + 1) / kCells - 1.0f;
        for (int i = 0; i < kCells; ++i) {
            const float u0 = 2.0f * float(i) / kCells - 1.0f, u1 = 2.0f * float(i + 1) / kCells - 1.0f;
            point(u0, w0), point(u0, w1), point(u1, w1);
            point(u0, w0), point(u1, w1), point(u1, w0);
        }
    }
}

void KRBrushPreview::render(const glm::mat4& projectionView, const glm::vec3& centre, float radius,
                            const glm::vec4& colour, int shape)
{
    if (!m_initialized || !m_program || !m_heightAt) return;
    const bool square = shape == BrushSquare;
    if (square) {
        updateSquareGeometry(centre, radius);
    } else {
        updateCircleGeometry(centre, radius);
    }
    m_buffer->write(m_vertices.data(), m_vertices.size() * sizeof(float));
    KRRhiShaderProgram& program = *m_program->program;
    program.setMat4("projection_view", projectionView);
    program.setVec3("brushCenter", centre);
    program.setFloat("brushRadius", radius);
    program.setVec4("brushColor", colour);
    program.setInt("isSquare", square ? 1 : 0);
    program.setFloat("tileSize", kTileSize);
    KRRhiCommandList& cmd = m_device->cmd();
    cmd.setPipeline(m_device->pipeline(overlayPipeline(program)));
    cmd.setVertexBuffer(0, *m_buffer);
    cmd.draw(square ? kSquareVertices : kCircleVertices, 1, 0);
}
