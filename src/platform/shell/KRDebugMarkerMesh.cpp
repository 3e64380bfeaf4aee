#include "platform/shell/KRDebugMarkerMesh.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "platform/DebugConfig.h"
#include "platform/shell/KRDebugVisualization.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr int kTextureSide = 32;

KRRhiFixedFunction makeMarkerState()
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = true;
    state.depth.compare = KRRhiCompare::Less;
    state.cull = 0;
    return state;
}

Vertex markerVertex(const glm::vec3& position, const glm::vec2& uv)
{
    Vertex v;
    v.position = position;
    v.uv = uv;
    v.normal = glm::vec3(0.0f, 1.0f, 0.0f);
    return v;
}

float texelGrey(int x, int y)
{
    const double dx = x - 16.0;
    const double dy = y - 16.0;
    const double r = std::sqrt(dx * dx + dy * dy) / 16.0;
    double g = 0.0;
    if (r < 0.15) {
        g = 0.05;
    } else if (r < 0.35) {
        g = (r - 0.15) * 0.4 + 0.1;
    } else if (r < 0.65) {
        g = (r - 0.35) * 0.6 + 0.18;
    } else {
        g = ((1.0 - r) * 0.6 + 0.4) * (0.7 + 0.3 * std::sin(8.0 * std::atan2(dy, dx)));
    }
    return static_cast<float>(std::clamp(g, 0.0, 1.0));
}

void setUseCustomColor(ShaderProgram* shader, bool on)
{
    if (shader != nullptr) {
        shader->program->setBool("useCustomColor", on);
    }
}

void drawTinted(KRSimpleGeometry& mesh, const glm::vec3& at, float scale, const glm::vec3& color)
{
    if (ShaderProgram* shader = mesh.getShader()) {
        shader->program->setVec3("customColor", color);
    }
    mesh.UpdateInstances({glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(scale))});
    mesh.DrawInstances(&debugMarkerState);
}

glm::vec3 looseContactColor(const FootContactDebugMarker& marker)
{
    const float firmness = std::clamp(marker.contact, 0.15f, 1.0f);
    const glm::vec3 ramp = footContactColor(marker.intensity);
    return ((ramp - 0.35f) * firmness + 0.35f) * 0.55f;
}

void drawSpheres(KRSimpleGeometry& mesh, const Camera& camera)
{
    setUseCustomColor(mesh.getShader(), true);
    mesh.Update(camera);
    for (const DebugSphere& sphere : debugSpheres) {
        drawTinted(mesh, sphere.position, sphere.radius, sphere.color);
    }
    setUseCustomColor(mesh.getShader(), false);
}

void drawFootContacts(KRSimpleGeometry& mesh, const Camera& camera)
{
    setUseCustomColor(mesh.getShader(), true);
    mesh.Update(camera);
    for (const FootContactDebugMarker& fall : footContactFootfalls) {
        drawTinted(mesh, fall.position, fall.size, footContactColor(fall.intensity));
    }
    for (const FootContactDebugMarker& live : footContactLive) {
        const glm::vec3 raised = live.position + glm::vec3(0.0f, (1.0f - live.contact) * live.size * 2.0f, 0.0f);
        drawTinted(mesh, raised, 0.5f * live.size, looseContactColor(live));
    }
    setUseCustomColor(mesh.getShader(), false);
}

} // namespace

const KRRhiFixedFunction debugMarkerState = makeMarkerState();
std::unique_ptr<KRSimpleGeometry> impactMarkerGeometry;

std::vector<Vertex> generateBulletImpact(float size, int segments)
{
    std::vector<Vertex> vertices{markerVertex({0.0f, -0.3f * size, 0.0f}, {0.5f, 0.5f})};
    std::vector<double> angles;
    for (int i = 0; i < segments; ++i) {
        angles.push_back(2.0 * std::numbers::pi * i / segments);
    }
    for (const double a : angles) {
        const float c = static_cast<float>(std::cos(a));
        const float s = static_cast<float>(std::sin(a));
        vertices.push_back(markerVertex({0.4f * size * c, -0.21f * size, 0.4f * size * s}, {0.5f + 0.2f * c, 0.5f + 0.2f * s}));
    }
    for (const double a : angles) {
        const float c = static_cast<float>(std::cos(a));
        const float s = static_cast<float>(std::sin(a));
        const float wave = static_cast<float>(0.05 * std::sin(4.0 * a));
        vertices.push_back(markerVertex({size * c, wave, size * s}, {0.5f + 0.5f * c, 0.5f + 0.5f * s}));
    }
    return vertices;
}

std::vector<Vertex> bulletImpactTriangles(const std::vector<Vertex>& crater, int segments)
{
    const auto inner = [&](int i) { return crater[static_cast<std::size_t>(1 + i % segments)]; };
    const auto rim = [&](int i) { return crater[static_cast<std::size_t>(1 + segments + i % segments)]; };
    std::vector<Vertex> triangles;
    for (int i = 0; i < segments; ++i) {
        triangles.insert(triangles.end(), {crater.front(), inner(i), inner(i + 1)});
        triangles.insert(triangles.end(), {inner(i), rim(i), rim(i + 1)});
        triangles.insert(triangles.end(), {inner(i), rim(i + 1), inner(i + 1)});
    }
    return triangles;
}

std::vector<std::uint16_t> bulletImpactTexels()
{
    std::vector<std::uint16_t> texels;
    texels.reserve(kTextureSide * kTextureSide);
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            const auto level = static_cast<std::uint16_t>(texelGrey(x, y) * 31.0f);
            texels.push_back(static_cast<std::uint16_t>(0x8000 | level << 10 | level << 5 | level));
        }
    }
    return texels;
}

void createDebugVisualizationGeometry()
{
    constexpr int kSegments = 16;
    const std::vector<Vertex> vertices = bulletImpactTriangles(generateBulletImpact(1.0f, kSegments), kSegments);
    static_assert(sizeof(Vertex) == KRSimpleGeometry::kVertexStride);
    std::vector<std::uint8_t> bytes(vertices.size() * sizeof(Vertex));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    const std::vector<std::uint16_t> texels = bulletImpactTexels();
    auto texture = std::make_unique<KRTexture>(texels, texels.size(), kTextureSide, kTextureSide, false, true, 1);
    impactMarkerGeometry = std::make_unique<KRSimpleGeometry>(std::move(bytes), std::move(texture));
}

void releaseDebugVisualizationGeometry() { impactMarkerGeometry.reset(); }

void renderImpactMarkers(const Camera& camera, bool enabled)
{
    if (!enabled || !impactMarkerGeometry || impactMarkerTransforms.empty()) {
        return;
    }
    impactMarkerGeometry->UpdateInstances(impactMarkerTransforms);
    impactMarkerGeometry->Update(camera);
    impactMarkerGeometry->DrawInstances(&debugMarkerState);
}

void renderDebugMarkers(const Camera& camera, bool enabled)
{
    if (!impactMarkerGeometry) {
        return;
    }
    if (enabled && !debugSpheres.empty()) {
        drawSpheres(*impactMarkerGeometry, camera);
    }
    const bool anyContact = !footContactFootfalls.empty() || !footContactLive.empty();
    if (DebugConfig::getInstance().footContactDebug && anyContact) {
        drawFootContacts(*impactMarkerGeometry, camera);
    }
}
