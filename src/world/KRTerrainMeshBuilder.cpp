#include "world/KRTerrainMeshBuilder.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace {

constexpr float tileLength = 16.0f;

glm::vec3 faceNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    const glm::vec3 cross = glm::cross(b - a, c - a);
    const float lengthSquared = glm::dot(cross, cross);
    return lengthSquared <= 1e-20f ? glm::vec3(0.0f) : cross / std::sqrt(lengthSquared);
}

void resetBounds(KRTerrainMesh& mesh)
{
    mesh.boundsMin = glm::vec3(FLT_MAX);
    mesh.boundsMax = glm::vec3(-FLT_MAX);
}

void growBounds(KRTerrainMesh& mesh, const glm::vec3& position)
{
    mesh.boundsMin = glm::min(mesh.boundsMin, position);
    mesh.boundsMax = glm::max(mesh.boundsMax, position);
}

} // namespace

KRTerrainMeshBuilder::KRTerrainMeshBuilder(V2MapFile& map)
    : m_map(map), m_width(map.getWidth()), m_height(map.getHeight())
{
}

std::array<glm::vec2, 4> KRTerrainMeshBuilder::uvForDirection(int direction)
{
    switch (direction) {
    case 1: return {glm::vec2(0, 1), glm::vec2(0, 0), glm::vec2(1, 1), glm::vec2(1, 0)};
    case 2: return {glm::vec2(1, 1), glm::vec2(0, 1), glm::vec2(1, 0), glm::vec2(0, 0)};
    case 3: return {glm::vec2(1, 0), glm::vec2(1, 1), glm::vec2(0, 0), glm::vec2(0, 1)};
    default: return {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)};
    }
}

glm::vec3 KRTerrainMeshBuilder::worldVertex(int x, int z) const
{
    const float height = m_heightSource ? m_heightSource(x, z) : m_map.getHeightAt(cell(x, z));
    return {x * tileLength + tileLength / 2, height, z * tileLength + tileLength / 2};
}

// Point (x, z) with the height of the nearest cell inside the map; its position stays on the
// clamped cell unless far edges are laid out unclamped.
glm::vec3 KRTerrainMeshBuilder::edgePoint(int x, int z) const
{
    glm::vec3 point = worldVertex(std::min(x, m_width - 1), std::min(z, m_height - 1));
    if (m_unclampedFarEdges) {
        point.x = x * tileLength + tileLength / 2;
        point.z = z * tileLength + tileLength / 2;
    }
    return point;
}

KRTerrainMeshBuilder::Corners KRTerrainMeshBuilder::tileCorners(int x, int z) const
{
    return {worldVertex(x, z), edgePoint(x + 1, z), edgePoint(x, z + 1), edgePoint(x + 1, z + 1)};
}

void KRTerrainMeshBuilder::precomputeNormals()
{
    std::cout << "[Chunked] Precomputing terrain normals for " << m_width << "x" << m_height << " tiles" << std::endl;
    m_normals.assign(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), glm::vec3(0.0f));
    for (int z = 0; z < m_height; ++z) {
        for (int x = 0; x < m_width; ++x) {
            const Corners k = tileCorners(x, z);
            const bool rotated = m_map.isQuadRotatedAt(cell(x, z));
            const glm::vec3 first = rotated ? faceNormal(k.a, k.c, k.b) : faceNormal(k.a, k.d, k.b);
            const glm::vec3 second = rotated ? faceNormal(k.b, k.c, k.d) : faceNormal(k.a, k.c, k.d);
            const bool rightInside = x + 1 < m_width;
            const bool belowInside = z + 1 < m_height;
            m_normals[static_cast<std::size_t>(cell(x, z))] += first;
            if (rightInside) {
                m_normals[static_cast<std::size_t>(cell(x + 1, z))] += first;
            }
            if (belowInside) {
                m_normals[static_cast<std::size_t>(cell(x, z + 1))] += first;
            }
            if (rightInside && belowInside) {
                m_normals[static_cast<std::size_t>(cell(x + 1, z + 1))] += second;
            }
        }
    }
    for (glm::vec3& normal : m_normals) {
        const float lengthSquared = glm::dot(normal, normal);
        normal = lengthSquared > 1e-12f ? normal / std::sqrt(lengthSquared) : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

void KRTerrainMeshBuilder::releaseNormals()
{
    std::vector<glm::vec3>().swap(m_normals);
}

void KRTerrainMeshBuilder::recomputeNormalsForRegion(int x0, int z0, int x1, int z1)
{
    if (m_normals.empty()) return;
    const int xs = std::max(x0, 1) - 1, xe = std::min(x1 + 1, m_width - 1);
    const int zs = std::max(z0, 1) - 1, ze = std::min(z1 + 1, m_height - 1);
    if (xe < xs || ze < zs) return;
    const int across = xe - xs + 1;
    std::vector<int> counts(static_cast<std::size_t>(across) * static_cast<std::size_t>(ze - zs + 1), 0);
    const auto point = [&](int x, int z) -> std::pair<glm::vec3&, int&> {
        return {m_normals[static_cast<std::size_t>(cell(x, z))],
                counts[static_cast<std::size_t>((x - xs) + (z - zs) * across)]};
    };
    const auto add = [&](int x, int z, const glm::vec3& normal, int count) {
        auto [sum, contributions] = point(x, z);
        sum += normal;
        contributions += count;
    };
    for (int z = zs; z <= ze; ++z) {
        for (int x = xs; x <= xe; ++x) point(x, z).first = glm::vec3(0.0f);
    }
    for (int z = zs; z < ze; ++z) {
        for (int x = std::max(x0, 1); x <= xe; ++x) {
            const glm::vec3 a = worldVertex(x - 1, z), b = worldVertex(x, z);
            const glm::vec3 c = worldVertex(x - 1, z + 1), d = worldVertex(x, z + 1);
            const bool rotated = m_map.isQuadRotatedAt(cell(x - 1, z));
            const glm::vec3 first = rotated ? faceNormal(a, c, b) : faceNormal(a, d, b);
            const glm::vec3 second = rotated ? faceNormal(b, c, d) : faceNormal(a, c, d);
            add(x - 1, z, first + second, 2);
            add(x, z, first, 1);
            add(x - 1, z + 1, first, 1);
            add(x, z + 1, second, 1);
        }
    }
    for (int z = zs; z <= ze; ++z) {
        for (int x = xs; x <= xe; ++x) {
            auto [normal, contributions] = point(x, z);
            normal = contributions < 1 ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::normalize(normal);
        }
    }
}

glm::vec3 KRTerrainMeshBuilder::normalAt(int x, int z) const
{
    return m_normals[static_cast<std::size_t>(cell(x, z))];
}

void KRTerrainMeshBuilder::writeGroundLevel(int x, int z, const Corners& k)
{
    const float level = (k.a.y + k.b.y + k.c.y + k.d.y) * 0.25f;
    const float dx = ((k.b.y - k.a.y) + (k.d.y - k.c.y)) / (2.0f * tileLength);
    const float dz = ((k.c.y - k.a.y) + (k.d.y - k.b.y)) / (2.0f * tileLength);
    const float angle = std::atan(std::sqrt(dx * dx + dz * dz)) * 57.29578f;
    m_map.setGroundLevelAt(x, z, level, angle);
}

KRTerrainMesh KRTerrainMeshBuilder::buildSlim(const KRTerrainTileRange& tiles)
{
    KRTerrainMesh mesh;
    resetBounds(mesh);
    const int pointsAcross = tiles.columns + 1;
    mesh.slimVertices.reserve(static_cast<std::size_t>(pointsAcross * (tiles.rows + 1)));
    for (int z = tiles.z0; z <= tiles.z0 + tiles.rows; ++z) {
        for (int x = tiles.x0; x <= tiles.x0 + tiles.columns; ++x) {
            const int xc = std::min(x, m_width - 1);
            const int zc = std::min(z, m_height - 1);
            const KRTerrainSlimVertex vertex{edgePoint(x, z), normalAt(xc, zc)};
            mesh.slimVertices.push_back(vertex);
            growBounds(mesh, vertex.position);
        }
    }
    mesh.slimIndices.reserve(static_cast<std::size_t>(tiles.columns * tiles.rows * 6));
    for (int row = 0; row < tiles.rows; ++row) {
        for (int column = 0; column < tiles.columns; ++column) {
            const auto a = static_cast<std::uint16_t>(column + row * pointsAcross);
            const auto b = static_cast<std::uint16_t>(a + 1);
            const auto c = static_cast<std::uint16_t>(a + pointsAcross);
            const auto d = static_cast<std::uint16_t>(c + 1);
            const int x = tiles.x0 + column;
            const int z = tiles.z0 + row;
            if (m_map.isQuadRotatedAt(cell(x, z))) {
                mesh.slimIndices.insert(mesh.slimIndices.end(), {a, c, b, b, c, d});
            } else {
                mesh.slimIndices.insert(mesh.slimIndices.end(), {a, d, b, a, c, d});
            }
            const auto& v = mesh.slimVertices;
            writeGroundLevel(x, z, {v[a].position, v[b].position, v[c].position, v[d].position});
        }
    }
    return mesh;
}

KRTerrainMesh KRTerrainMeshBuilder::buildPerTile(const KRTerrainTileRange& tiles)
{
    KRTerrainMesh mesh;
    resetBounds(mesh);
    mesh.vertices.reserve(static_cast<std::size_t>(tiles.columns * tiles.rows * 4));
    mesh.indices.reserve(static_cast<std::size_t>(tiles.columns * tiles.rows * 6));
    for (int z = tiles.z0; z < tiles.z0 + tiles.rows; ++z) {
        for (int x = tiles.x0; x < tiles.x0 + tiles.columns; ++x) {
            appendTile(mesh, x, z);
        }
    }
    return mesh;
}

void KRTerrainMeshBuilder::appendTile(KRTerrainMesh& mesh, int x, int z)
{
    const Corners k = tileCorners(x, z);
    const int index = cell(x, z);
    const std::array<glm::vec2, 4> uv = uvForDirection(m_map.getFlagsAt(index) & 3);
    const std::uint32_t ids[2] = {static_cast<std::uint32_t>(m_map.getTextureIDAt(index)),
                                  static_cast<std::uint32_t>(m_map.getSecondaryTextureIDAt(index))};
    const bool rightInside = x + 1 < m_width;
    const bool belowInside = z + 1 < m_height;
    const glm::vec3 normalA = normalAt(x, z);
    const glm::vec3 normals[4] = {normalA, rightInside ? normalAt(x + 1, z) : normalA,
                                  belowInside ? normalAt(x, z + 1) : normalA,
                                  rightInside && belowInside ? normalAt(x + 1, z + 1) : normalA};
    const glm::vec3 positions[4] = {k.a, k.b, k.c, k.d};
    const auto b = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::size_t corner = 0; corner < 4; ++corner) {
        mesh.vertices.push_back({positions[corner], normals[corner], uv[corner], {ids[0], ids[1]}});
        growBounds(mesh, positions[corner]);
    }
    if (m_map.isQuadRotatedAt(index)) {
        mesh.indices.insert(mesh.indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
    } else {
        mesh.indices.insert(mesh.indices.end(), {b, b + 3, b + 1, b, b + 2, b + 3});
    }
    writeGroundLevel(x, z, k);
}

void KRTerrainMeshBuilder::markWalkability()
{
    std::cout << "[Chunked] Generating AI walkability map" << std::endl;
    for (int z = 0; z < m_height; ++z) {
        for (int x = 0; x < m_width; ++x) {
            const bool blocked = m_map.hasWaterAt(x, z) || m_map.getGroundAngleAt(x, z) > walkableSlopeLimit;
            m_map.setWalkableFlagsAt(glm::vec2(static_cast<float>(x), static_cast<float>(z)), blocked ? 1 : 0);
        }
    }
}
