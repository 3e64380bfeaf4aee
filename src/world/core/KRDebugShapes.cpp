#include "world/core/KRDebugShapes.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/IndexedMeshLoader.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include <glm/geometric.hpp>

namespace {

constexpr int kTextureSide = 4;
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

Vertex debugVertex(const glm::vec3& position, const glm::vec2& uv)
{
    return Vertex(position, uv, {0.0f, 1.0f, 0.0f}, false, 1.0f, 0u, 0u);
}

} // namespace

namespace KRDebugShapes {

std::vector<Vertex> generateWireframeBox(const glm::vec3& a, const glm::vec3& b, float halfWidth)
{
    const glm::vec3 corners[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                                  {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
    std::vector<Vertex> vertices;
    vertices.reserve(12 * 6);
    for (const auto& edge : kBoxEdges) {
        const glm::vec3 p = corners[edge[0]];
        const glm::vec3 q = corners[edge[1]];
        const glm::vec3 d = glm::normalize(q - p);
        const glm::vec3 across = std::fabs(glm::dot(d, glm::vec3(0, 1, 0))) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 side = glm::normalize(glm::cross(d, across)) * halfWidth;
        for (const glm::vec3& v : {p - side, p + side, q + side, p - side, q + side, q - side}) {
            vertices.push_back(debugVertex(v, {0.0f, 0.0f}));
        }
    }
    return vertices;
}

std::vector<Vertex> generateCylinder(int segments)
{
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(segments) * 6);
    const double step = 2.0 * std::numbers::pi / segments;
    for (int i = 0; i < segments; ++i) {
        const glm::vec3 a(static_cast<float>(std::cos(step * i)), 0.0f, static_cast<float>(std::sin(step * i)));
        const glm::vec3 b(static_cast<float>(std::cos(step * (i + 1))), 0.0f,
                          static_cast<float>(std::sin(step * (i + 1))));
        const glm::vec3 up(0.0f, 1.0f, 0.0f);
        for (const glm::vec3& v : {a, b, b + up, a, b + up, a + up}) {
            vertices.push_back(debugVertex(v, {0.0f, 0.0f}));
        }
    }
    return vertices;
}

std::vector<Vertex> generateSphere(int rings, int segments)
{
    const auto at = [&](int ring, int segment) {
        const double polar = std::numbers::pi * ring / rings;
        const double around = 2.0 * std::numbers::pi * segment / segments;
        return glm::vec3(static_cast<float>(std::sin(polar) * std::cos(around)), static_cast<float>(std::cos(polar)),
                         static_cast<float>(std::sin(polar) * std::sin(around)));
    };
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(rings) * segments * 6);
    for (int ring = 0; ring < rings; ++ring) {
        for (int segment = 0; segment < segments; ++segment) {
            const glm::vec3 a = at(ring, segment), b = at(ring, segment + 1);
            const glm::vec3 c = at(ring + 1, segment + 1), d = at(ring + 1, segment);
            for (const glm::vec3& v : {a, b, c, a, c, d}) {
                vertices.push_back(debugVertex(v, {0.0f, 0.0f}));
            }
        }
    }
    return vertices;
}

std::unique_ptr<KRSimpleGeometry> makeGeometry(const std::vector<Vertex>& vertices, std::uint16_t texel)
{
    std::vector<std::uint8_t> bytes(vertices.size() * sizeof(Vertex));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    const std::vector<std::uint16_t> texels(kTextureSide * kTextureSide, texel);
    return std::make_unique<KRSimpleGeometry>(
        std::move(bytes), std::make_unique<KRTexture>(texels, texels.size(), kTextureSide, kTextureSide, false, false, 1));
}

KRRhiFixedFunction blendedState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;   // the strips are flat: seen from either side
    return state;
}

void drawInColour(KRSimpleGeometry& geometry, const std::vector<glm::mat4>& instances, const glm::vec3& colour,
                  bool shadows, const glm::mat4& projectionView, const KRRhiFixedFunction& state)
{
    ShaderProgram* shader = geometry.getShader();
    if (instances.empty() || shader == nullptr) {
        return;
    }
    shader->program->setBool("useCustomColor", true);
    shader->program->setVec3("customColor", colour);
    shader->program->setBool("enableShadows", shadows);
    shader->program->setMat4("projection_view", projectionView);
    geometry.UpdateInstances(instances);
    geometry.DrawInstances(&state);
    shader->program->setBool("useCustomColor", false);
}

} // namespace KRDebugShapes
