// Debug overlays of the static objects: the world boxes of colliding instances as orange wire
// boxes, and the tiles blocked for creatures as red squares just above the ground.
#include <glm/gtc/matrix_transform.hpp>

#include "legacy/KRSimpleGeometry.h"
#include "legacy/assets/V2MapFile.h"
#include "world/KRStaticObjectManager.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRDebugShapes.h"

namespace {

constexpr float kWireHalfWidth = 0.02f;
constexpr std::uint16_t kWhiteTexel = 0xFFFF;
constexpr std::uint16_t kRedTexel = 0xF800;
constexpr std::uint16_t kBlockedTileBit = 2;
constexpr float kBlockedTileShare = 0.9f; // leaves a gap between neighbouring tiles
constexpr float kBlockedTileLift = 1.0f;
const glm::vec3 kBoxColour{1.0f, 0.5f, 0.0f};
const glm::vec3 kBlockedTileColour{1.0f, 0.2f, 0.2f};

// The unit cube's twelve edges, each a flat strip of two triangles.
std::unique_ptr<KRSimpleGeometry> wireBox()
{
    return KRDebugShapes::makeGeometry(
        KRDebugShapes::generateWireframeBox(glm::vec3(-0.5f), glm::vec3(0.5f), kWireHalfWidth), kWhiteTexel);
}

Vertex tileVertex(const glm::vec3& position, const glm::vec2& uv)
{
    return Vertex(position, uv, {0.0f, 1.0f, 0.0f}, false, 0.5f, 0u, 0u);
}

// A unit square in the ground plane.
std::unique_ptr<KRSimpleGeometry> tileSquare()
{
    const std::vector<Vertex> vertices = {
        tileVertex({-0.5f, 0, -0.5f}, {0, 0}), tileVertex({0.5f, 0, -0.5f}, {1, 0}), tileVertex({0.5f, 0, 0.5f}, {1, 1}),
        tileVertex({-0.5f, 0, -0.5f}, {0, 0}), tileVertex({0.5f, 0, 0.5f}, {1, 1}), tileVertex({-0.5f, 0, 0.5f}, {0, 1})};
    return KRDebugShapes::makeGeometry(vertices, kRedTexel);
}

void drawInColour(KRSimpleGeometry& geometry, const std::vector<glm::mat4>& instances, const glm::vec3& colour,
                  const glm::mat4& projectionView)
{
    KRDebugShapes::drawInColour(geometry, instances, colour, false, projectionView, KRDebugShapes::blendedState());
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
