// Debug overlays of the static objects: the world boxes of colliding instances as orange wire
// boxes, and the tiles blocked for creatures as red squares just above the ground.
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "rhi/ShaderProgram.h"
#include "world/KRStaticObjectManager.h"
#include "world/core/IndexedMeshLoader.h"

namespace {

constexpr float kWireHalfWidth = 0.02f;
constexpr std::uint16_t kWhiteTexel = 0xFFFF;
constexpr std::uint16_t kRedTexel = 0xF800;
constexpr int kDebugTextureSide = 4;
constexpr std::uint16_t kBlockedTileBit = 2;
constexpr float kBlockedTileShare = 0.9f; // leaves a gap between neighbouring tiles
constexpr float kBlockedTileLift = 1.0f;
const glm::vec3 kBoxColour{1.0f, 0.5f, 0.0f};
const glm::vec3 kBlockedTileColour{1.0f, 0.2f, 0.2f};

const int kCubeEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7}, {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

Vertex debugVertex(const glm::vec3& position, const glm::vec2& uv, float value)
{
    return Vertex(position, uv, {0.0f, 1.0f, 0.0f}, false, value, 0u, 0u);
}

std::unique_ptr<KRSimpleGeometry> debugGeometry(const std::vector<Vertex>& vertices, std::uint16_t texel)
{
    std::vector<std::uint8_t> bytes(vertices.size() * sizeof(Vertex));
    std::memcpy(bytes.data(), vertices.data(), bytes.size());
    const std::vector<std::uint16_t> texels(kDebugTextureSide * kDebugTextureSide, texel);
    return std::make_unique<KRSimpleGeometry>(
        std::move(bytes), std::make_unique<KRTexture>(texels, texels.size(), kDebugTextureSide, kDebugTextureSide, false,
                                                      false, 1));
}

// The unit cube's twelve edges, each a flat strip of two triangles.
std::unique_ptr<KRSimpleGeometry> wireBox()
{
    std::vector<Vertex> vertices;
    auto corner = [](int i) { return glm::vec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f); };
    for (const auto& edge : kCubeEdges) {
        const glm::vec3 a = corner(edge[0]), b = corner(edge[1]);
        const glm::vec3 along = glm::normalize(b - a);
        const glm::vec3 up = std::fabs(along.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        const glm::vec3 s = glm::normalize(glm::cross(b - a, up)) * kWireHalfWidth;
        for (const glm::vec3& p : {a - s, a + s, b + s, a - s, b + s, b - s}) vertices.push_back(debugVertex(p, {0, 0}, 1.0f));
    }
    return debugGeometry(vertices, kWhiteTexel);
}

// A unit square in the ground plane.
std::unique_ptr<KRSimpleGeometry> tileSquare()
{
    const std::vector<Vertex> vertices = {
        debugVertex({-0.5f, 0, -0.5f}, {0, 0}, 0.5f), debugVertex({0.5f, 0, -0.5f}, {1, 0}, 0.5f),
        debugVertex({0.5f, 0, 0.5f}, {1, 1}, 0.5f),   debugVertex({-0.5f, 0, -0.5f}, {0, 0}, 0.5f),
        debugVertex({0.5f, 0, 0.5f}, {1, 1}, 0.5f),   debugVertex({-0.5f, 0, 0.5f}, {0, 1}, 0.5f)};
    return debugGeometry(vertices, kRedTexel);
}

KRRhiFixedFunction debugDrawState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;
    return state;
}

void drawInColour(KRSimpleGeometry& geometry, const std::vector<glm::mat4>& instances, const glm::vec3& colour,
                  const glm::mat4& projectionView)
{
    ShaderProgram* shader = geometry.getShader();
    if (instances.empty() || !shader) return;
    shader->program->setBool("useCustomColor", true);
    shader->program->setVec3("customColor", colour);
    shader->program->setBool("enableShadows", false);
    shader->program->setMat4("projection_view", projectionView);
    geometry.UpdateInstances(instances);
    const KRRhiFixedFunction state = debugDrawState();
    geometry.DrawInstances(&state);
    shader->program->setBool("useCustomColor", false);
}

} // namespace

void KRStaticObjectManager::renderDebugAABBs(const glm::mat4& projectionView)
{
    std::vector<glm::mat4> boxes;
    forEachColliding([&](const StaticObjectInstance& instance, std::size_t, std::size_t) {
        const WorldAABB& b = instance.worldBounds;
        boxes.push_back(glm::scale(glm::translate(glm::mat4(1.0f), (b.min + b.max) * 0.5f), b.max - b.min));
    });
    if (boxes.empty()) return;
    if (!m_debugBox) m_debugBox = wireBox();
    drawInColour(*m_debugBox, boxes, kBoxColour, projectionView);
}

void KRStaticObjectManager::renderDebugBlockedTiles(const glm::mat4& projectionView)
{
    if (!m_map) return;
    if (!m_debugTile) m_debugTile = tileSquare();
    const float l = tileLength();
    std::vector<glm::mat4> tiles;
    for (int r = 0; r < m_map->getHeight(); ++r)
        for (int c = 0; c < m_map->getWidth(); ++c) {
            if (!(m_map->getWalkableFlagsAt({float(c), float(r)}) & kBlockedTileBit)) continue;
            const glm::vec3 centre{l * (float(c) + 0.5f), 0.0f, l * (float(r) + 0.5f)};
            const float ground = m_map->getHeightAtWorldPosition(centre) + kBlockedTileLift;
            tiles.push_back(glm::scale(glm::translate(glm::mat4(1.0f), {centre.x, ground, centre.z}),
                                       {kBlockedTileShare * l, 1.0f, kBlockedTileShare * l}));
        }
    drawInColour(*m_debugTile, tiles, kBlockedTileColour, projectionView);
}
