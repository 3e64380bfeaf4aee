// Marks the map tiles that solid static objects stand on as blocked for creature path finding.
// Only real triangles count; small ones and ones high above the ground are left out, so detail
// geometry and roofs do not block the ground below them.
#include <algorithm>
#include <cmath>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include "legacy/assets/V2MapFile.h"
#include "world/KRStaticObjectManager.h"

namespace {

constexpr float kHighestBlockingBase = 384.0f; // above the ground at the tile's centre
constexpr float kSmallestBlockingArea = 100.0f;
constexpr float kSmallestBlockingExtent = 32.0f;
constexpr float kFlatTriangleDeterminant = 1e-10f;
constexpr std::uint16_t kBlockedForCreatures = 2;

struct TileRange {
    int firstColumn, lastColumn, firstRow, lastRow;
};

struct GroundTriangle {
    glm::vec2 a, b, c; // on the ground plane (x, z)
    float lowestY;
};

bool largeEnough(const GroundTriangle& t)
{
    const glm::vec2 e1 = t.b - t.a, e2 = t.c - t.a;
    if (std::fabs(e1.x * e2.y - e1.y * e2.x) / 2.0f < kSmallestBlockingArea) return false;
    const float width = std::max({t.a.x, t.b.x, t.c.x}) - std::min({t.a.x, t.b.x, t.c.x});
    const float depth = std::max({t.a.y, t.b.y, t.c.y}) - std::min({t.a.y, t.b.y, t.c.y});
    return width >= kSmallestBlockingExtent || depth >= kSmallestBlockingExtent;
}

bool covers(const GroundTriangle& t, const glm::vec2& centre, float half)
{
    const glm::vec2 e1 = t.b - t.a, e2 = t.c - t.a;
    const float d11 = glm::dot(e1, e1), d12 = glm::dot(e1, e2), d22 = glm::dot(e2, e2);
    const float d = d22 * d11 - d12 * d12;
    if (std::fabs(d) >= kFlatTriangleDeterminant) {
        const glm::vec2 probes[] = {centre, centre + glm::vec2(-half, -half), centre + glm::vec2(half, -half),
                                    centre + glm::vec2(-half, half), centre + glm::vec2(half, half)};
        for (const glm::vec2& p : probes) {
            const glm::vec2 w = p - t.a;
            const float dw1 = glm::dot(w, e1), dw2 = glm::dot(w, e2);
            const float u = (d22 * dw1 - d12 * dw2) / d;
            const float v = (d11 * dw2 - d12 * dw1) / d;
            if (u >= 0.0f && v >= 0.0f && u + v <= 1.0f) return true;
        }
    }
    return std::fabs(t.a.x - centre.x) <= half && std::fabs(t.a.y - centre.y) <= half;
}

} // namespace

std::int32_t KRStaticObjectManager::markTilesOf(const StaticObjectInstance& instance, const KRGLTFModel& model)
{
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    worldTriangles(model, instance.modelMatrix, vertices, indices);
    const float l = tileLength();
    const WorldAABB& b = instance.worldBounds;
    const TileRange range{std::max(int(std::floor(b.min.x / l)), 0),
                          std::min(int(std::ceil(b.max.x / l)), m_map->getWidth() - 1),
                          std::max(int(std::floor(b.min.z / l)), 0),
                          std::min(int(std::ceil(b.max.z / l)), m_map->getHeight() - 1)};
    std::vector<GroundTriangle> triangles;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (std::max({indices[i], indices[i + 1], indices[i + 2]}) >= vertices.size()) continue;
        const glm::vec3 &a = vertices[indices[i]], &b1 = vertices[indices[i + 1]], &b2 = vertices[indices[i + 2]];
        triangles.push_back({{a.x, a.z}, {b1.x, b1.z}, {b2.x, b2.z}, std::min({a.y, b1.y, b2.y})});
    }
    std::int32_t marked = 0;
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
            const glm::vec2 centre{l * (float(c) + 0.5f), l * (float(r) + 0.5f)};
            const float ground = m_map->getHeightAtWorldPosition({centre.x, 0.0f, centre.y});
            const bool covered = std::any_of(triangles.begin(), triangles.end(), [&](const GroundTriangle& t) {
                return t.lowestY <= ground + kHighestBlockingBase && largeEnough(t) && covers(t, centre, l / 2.0f);
            });
            if (!covered) continue;
            m_map->setWalkableFlagsAt({float(c), float(r)}, kBlockedForCreatures);
            ++marked;
        }
    const long checked = long(range.lastRow - range.firstRow + 1) * long(range.lastColumn - range.firstColumn + 1);
    std::cout << "[StaticObjectManager] AI blocking (mesh): " << instance.config.file << " blocks " << marked
              << " tiles (checked " << checked << " in AABB range)\n";
    return marked;
}

void KRStaticObjectManager::markAIBlockedTiles()
{
    if (!m_map) {
        std::cout << "[StaticObjectManager] Cannot mark AI blocked tiles - map not initialized\n";
        return;
    }
    std::cout << "[StaticObjectManager] markAIBlockedTiles (mesh-based): tileLength=" << tileLength()
              << " mapSize=" << m_map->getWidth() << "x" << m_map->getHeight() << "\n";
    std::int64_t total = 0;
    for (const StaticObjectEntry& entry : m_entries)
        for (const StaticObjectInstance& instance : entry.instances)
            if (instance.config.collisionEnabled && instance.config.blocksAI) total += markTilesOf(instance, *entry.model);
    if (total > 0)
        std::cout << "[StaticObjectManager] Marked " << total << " tile(s) as blocked for AI pathfinding (mesh-based)\n";
    else
        std::cout << "[StaticObjectManager] No tiles marked for AI blocking (no collision+blocksAI objects?)\n";
}
