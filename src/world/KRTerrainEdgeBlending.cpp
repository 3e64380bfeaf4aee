#include "world/KRTerrainEdgeBlending.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace {

using CellNormals = std::array<glm::vec3, 2>;

glm::vec3 upwardNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c)
{
    glm::vec3 n = glm::cross(b - a, c - a);
    if (n.y < 0.0f) {
        n = -n;
    }
    const float length2 = glm::dot(n, n);
    return length2 > 1e-12f ? n / std::sqrt(length2) : glm::vec3(0.0f, 1.0f, 0.0f);
}

// The two triangle normals of a cell, split along the terrain mesh's diagonal.
CellNormals cellNormals(const V2MapFile& map, int x, int y)
{
    const int w = map.getWidth();
    const int h = map.getHeight();
    const int x1 = std::min(x + 1, w - 1);
    const int y1 = std::min(y + 1, h - 1);
    const float t = map.getTileLength();
    const glm::vec3 p00(0.0f, map.getHeightAt(x + y * w), 0.0f);
    const glm::vec3 p10(t, map.getHeightAt(x1 + y * w), 0.0f);
    const glm::vec3 p01(0.0f, map.getHeightAt(x + y1 * w), t);
    const glm::vec3 p11(t, map.getHeightAt(x1 + y1 * w), t);
    if (map.isQuadRotatedAt(x + y * w)) {
        return {upwardNormal(p00, p10, p01), upwardNormal(p10, p11, p01)};
    }
    return {upwardNormal(p00, p10, p11), upwardNormal(p00, p11, p01)};
}

bool creased(const CellNormals& a, const CellNormals& b, float angleDegrees)
{
    float smallest = 2.0f;
    for (const glm::vec3& na : a) {
        for (const glm::vec3& nb : b) {
            smallest = std::min(smallest, glm::dot(na, nb));
        }
    }
    const double radians = std::min(angleDegrees, 180.0f) * 3.14159265358979323846 / 180.0;
    return static_cast<float>(std::cos(radians)) > smallest;
}

// The cell normals of columns [x0, x1) of row y, clipped to the map; element 0 is column x0.
std::vector<CellNormals> rowNormals(const V2MapFile& map, int y, int x0, int x1)
{
    std::vector<CellNormals> row;
    for (int x = x0; x < std::min(x1, map.getWidth()); ++x) {
        row.push_back(cellNormals(map, x, y));
    }
    return row;
}

} // namespace

bool KRTerrainEdgeBlending::setSplatRules(float creaseAngle, const KRSplatRules& rules)
{
    if (creaseAngle == m_creaseAngle && rules == m_rules) {
        return false;
    }
    m_creaseAngle = creaseAngle;
    m_rules = rules;
    return true;
}

void KRTerrainEdgeBlending::setBlendWidth(float width)
{
    m_blendWidth = std::clamp(width, 0.0f, 1.0f);
}

bool KRTerrainEdgeBlending::listed(int key, int id) const
{
    const auto found = m_rules.find(key);
    return found != m_rules.end() && std::find(found->second.begin(), found->second.end(), id) != found->second.end();
}

bool KRTerrainEdgeBlending::exempt(int a, int b) const
{
    return listed(a, b) || listed(b, a);
}

KRTerrainIndexMap KRTerrainEdgeBlending::indexMap(const V2MapFile& map) const
{
    return indexMap(map, KRTerrainTileRange{0, 0, map.getWidth(), map.getHeight()});
}

KRTerrainIndexMap KRTerrainEdgeBlending::indexMap(const V2MapFile& map, const KRTerrainTileRange& cells) const
{
    const int w = map.getWidth();
    const int h = map.getHeight();
    const int x0 = cells.x0, x1 = cells.x0 + cells.columns;
    KRTerrainIndexMap result;
    result.texels.resize(static_cast<std::size_t>(cells.columns) * static_cast<std::size_t>(cells.rows) * 4);
    std::vector<CellNormals> current = rowNormals(map, cells.z0, x0, x1 + 1);
    std::vector<CellNormals> next;
    // The bit of one edge between two cells of different textures, counted by its reason.
    const auto hardEdge = [&](int id, int otherId, const CellNormals& a, const CellNormals& b) -> std::uint8_t {
        if (m_creaseAngle > 0.0f && creased(a, b, m_creaseAngle)) {
            ++result.creaseEdges;
            return 1;
        }
        if (exempt(id, otherId)) {
            ++result.exemptEdges;
            return 1;
        }
        return 0;
    };
    for (int y = cells.z0; y < cells.z0 + cells.rows; ++y) {
        next = y + 1 < h ? rowNormals(map, y + 1, x0, x1 + 1) : std::vector<CellNormals>{};
        for (int x = x0; x < x1; ++x) {
            const int g = x + y * w;
            const auto column = static_cast<std::size_t>(x - x0);
            const int id = map.getTextureIDAt(g);
            std::uint8_t mask = 0;
            if (x + 1 < w && map.getTextureIDAt(g + 1) != id) {
                mask |= hardEdge(id, map.getTextureIDAt(g + 1), current[column], current[column + 1]);
            }
            if (y + 1 < h && map.getTextureIDAt(g + w) != id) {
                mask |= static_cast<std::uint8_t>(hardEdge(id, map.getTextureIDAt(g + w), current[column],
                                                           next[column]) << 1);
            }
            mask |= map.isQuadRotatedAt(g) ? 4 : 0;
            const std::size_t texelIndex = column + static_cast<std::size_t>(y - cells.z0) * cells.columns;
            std::uint8_t* texel = &result.texels[texelIndex * 4];
            texel[0] = static_cast<std::uint8_t>(id & 0xFF);
            texel[1] = static_cast<std::uint8_t>((id >> 8) & 0xFF);
            texel[2] = static_cast<std::uint8_t>(map.getTextureDirectionAt(g));
            texel[3] = mask;
        }
        current.swap(next);
    }
    return result;
}
