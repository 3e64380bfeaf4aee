#include "ai/TerrainQueryImpl.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>

namespace ai {

namespace {

constexpr float kDefaultTileLength = 16.0f;
constexpr int kDefaultMapSide = 256;
constexpr float kRingDegrees = 0.017453292519943295f;

// The 17 slope samples around (x, z): centre, outer ring at r, inner ring at r/2 between them.
std::array<glm::vec2, 17> slopeSamplePoints(float x, float z, float r)
{
    std::array<glm::vec2, 17> points{};
    points[0] = {x, z};
    for (int k = 0; k < 8; ++k) {
        const float outer = k * 45.0f * kRingDegrees;
        const float inner = (22.5f + k * 45.0f) * kRingDegrees;
        points[1 + k] = {x + r * std::cos(outer), z + r * std::sin(outer)};
        points[9 + k] = {x + 0.5f * r * std::cos(inner), z + 0.5f * r * std::sin(inner)};
    }
    return points;
}

} // namespace

TerrainQueryImpl::TerrainQueryImpl(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources)
    : m_map(std::move(map)), m_resources(std::move(resources))
{
}

float TerrainQueryImpl::getHeightAt(float x, float z) const
{
    return m_map ? m_map->getInterpolatedGroundHeight(x, z) : 0.0f;
}

float TerrainQueryImpl::getWaterHeightAt(float x, float z) const
{
    int tx = 0, tz = 0;
    worldToTile(x, z, tx, tz);
    if (!m_map || !m_map->hasWaterAt(tx, tz)) {
        return -1.0f;
    }
    return m_map->getWaterHeightAt(tx, tz);
}

float TerrainQueryImpl::getSlopeAngleAt(float x, float z) const
{
    int tx = 0, tz = 0;
    worldToTile(x, z, tx, tz);
    return m_map ? m_map->getGroundAngleAt(tx, tz) : 0.0f;
}

float TerrainQueryImpl::getInterpolatedSlopeAngle(float x, float z) const
{
    return m_map ? m_map->getInterpolatedSlopeAngle(x, z) : 0.0f;
}

glm::vec3 TerrainQueryImpl::getSlopeDirectionAt(float x, float z) const
{
    const float tile = getTileLength();
    return computeSlidingDirection(x / tile, z / tile);
}

bool TerrainQueryImpl::isWaterAt(float x, float z) const
{
    int tx = 0, tz = 0;
    worldToTile(x, z, tx, tz);
    return m_map && m_map->hasWaterAt(tx, tz);
}

float TerrainQueryImpl::getWaterDepthAt(float x, float z) const
{
    int tx = 0, tz = 0;
    worldToTile(x, z, tx, tz);
    return waterDepthOfTile(tx, tz);
}

bool TerrainQueryImpl::isValidPosition(float x, float z) const
{
    int tx = 0, tz = 0;
    worldToTile(x, z, tx, tz);
    return m_map && insideMap(tx, tz);
}

bool TerrainQueryImpl::hasCollisionAt(float x, float z, float y) const
{
    if (!m_map) {
        return false;
    }
    int tx = 0, tz = 0;
    worldToTile(x, z, tx, tz);
    if (insideMap(tx, tz) && m_map->isNoWayAt(tx, tz)) {
        return true;
    }
    const glm::vec2 objectTile = V2MapFile::getObjectTileAt(x, z);
    const int ox = static_cast<int>(objectTile.x), oz = static_cast<int>(objectTile.y);
    if (!insideMap(ox, oz)) {
        return false;
    }
    const int index = ox + m_map->getWidth() * oz;
    const float objectHeight = m_map->getObjectHeightAt(index);
    return objectHeight > 0.0f && y < m_map->getHeightAt(index) + objectHeight;
}

float TerrainQueryImpl::getTileLength() const
{
    return m_map ? m_map->getTileLength() : kDefaultTileLength;
}

int TerrainQueryImpl::getMapWidth() const
{
    return m_map ? m_map->getWidth() : kDefaultMapSide;
}

int TerrainQueryImpl::getMapHeight() const
{
    return m_map ? m_map->getHeight() : kDefaultMapSide;
}

void TerrainQueryImpl::worldToTile(float x, float z, int& tileX, int& tileZ) const
{
    const float tile = getTileLength();
    tileX = static_cast<int>(x / tile);
    tileZ = static_cast<int>(z / tile);
}

void TerrainQueryImpl::tileToWorld(int tileX, int tileZ, float& x, float& z) const
{
    const float tile = getTileLength();
    x = tileX * tile + tile / 2.0f;
    z = tileZ * tile + tile / 2.0f;
}

bool TerrainQueryImpl::isNearWater(int tileX, int tileZ, int radius) const
{
    return anyTileAround(tileX, tileZ, radius, [this](int x, int z) { return m_map->hasWaterAt(x, z); });
}

bool TerrainQueryImpl::isNearSteepSlope(int tileX, int tileZ, int radius, float minAngle) const
{
    return anyTileAround(tileX, tileZ, radius,
                         [this, minAngle](int x, int z) { return m_map->getGroundAngleAt(x, z) >= minAngle; });
}

bool TerrainQueryImpl::isNearDeepWater(int tileX, int tileZ, int radius, float minDepth) const
{
    if (minDepth <= 0.0f) {
        return isNearWater(tileX, tileZ, radius);
    }
    return anyTileAround(tileX, tileZ, radius, [this, minDepth](int x, int z) {
        return m_map->hasWaterAt(x, z) && waterDepthOfTile(x, z) > minDepth;
    });
}

glm::vec3 TerrainQueryImpl::computeSlidingDirection(float tileX, float tileZ) const
{
    if (!m_map) {
        return glm::vec3(0.0f);
    }
    const int last = m_map->getWidth() - 1;
    const int fx = static_cast<int>(std::floor(tileX)), fz = static_cast<int>(std::floor(tileZ));
    const int i0 = std::clamp(fx, 0, last), j0 = std::clamp(fz, 0, last);
    const int i1 = std::clamp(fx + 1, 0, last), j1 = std::clamp(fz + 1, 0, last);
    const float h00 = cornerHeight(i0, j0), h10 = cornerHeight(i1, j0);
    const float h01 = cornerHeight(i0, j1), h11 = cornerHeight(i1, j1);
    const float d = 2.0f * getTileLength();
    const float gx = -((h10 - h00) + (h11 - h01)) / d;
    const float gz = -((h01 - h00) + (h11 - h10)) / d;
    if (std::sqrt(gx * gx + gz * gz) > 0.001f) {
        return glm::normalize(glm::vec3(gx, 0.0f, gz));
    }
    return glm::vec3(0.0f);
}

float TerrainQueryImpl::computeMultiPointSlope(float x, float z, float radius) const
{
    if (!m_map) {
        return 0.0f;
    }
    float steepest = -1.0f;
    for (const glm::vec2& p : slopeSamplePoints(x, z, radius)) {
        steepest = std::max(steepest, m_map->getInterpolatedSlopeAngle(p.x, p.y));
    }
    return steepest;
}

glm::vec3 TerrainQueryImpl::computeMultiPointSlidingDirection(float x, float z, float radius) const
{
    if (!m_map) {
        return glm::vec3(0.0f);
    }
    const auto points = slopeSamplePoints(x, z, radius);
    glm::vec2 steepestPoint = points[0];
    float steepest = m_map->getInterpolatedSlopeAngle(steepestPoint.x, steepestPoint.y);
    for (const glm::vec2& p : points) {
        const float angle = m_map->getInterpolatedSlopeAngle(p.x, p.y);
        if (angle > steepest) {
            steepest = angle;
            steepestPoint = p;
        }
    }
    const float tile = getTileLength();
    return computeSlidingDirection(steepestPoint.x / tile, steepestPoint.y / tile);
}

bool TerrainQueryImpl::sampleHazards(float x, float z, float radiusTiles, bool checkWater, glm::vec3& hazardPosition,
                                     int& found, float minDepth) const
{
    found = 0;
    if (!m_map || !checkWater) {
        return false;
    }
    const float h = getTileLength() * radiusTiles;
    float weight = 0.0f, sumX = 0.0f, sumZ = 0.0f;
    const auto sample = [&](float angleDegrees, float distance, float pointWeight) {
        const float px = x + std::cos(angleDegrees * kRingDegrees) * distance;
        const float pz = z + std::sin(angleDegrees * kRingDegrees) * distance;
        if (holdsHazardWater(px, pz, minDepth)) {
            weight += pointWeight;
            sumX += pointWeight * px;
            sumZ += pointWeight * pz;
        }
    };
    for (int k = 0; k < 8; ++k) {
        sample(k * 45.0f, h, 1.0f);
    }
    for (int k = 0; k < 8; ++k) {
        sample(22.5f + k * 45.0f, h / 2.0f, 2.0f);
    }
    if (weight <= 0.0f) {
        return false;
    }
    hazardPosition = glm::vec3(sumX / weight, 0.0f, sumZ / weight);
    found = 1;
    return true;
}

bool TerrainQueryImpl::insideMap(int tileX, int tileZ) const
{
    return tileX >= 0 && tileZ >= 0 && tileX < getMapWidth() && tileZ < getMapHeight();
}

float TerrainQueryImpl::waterDepthOfTile(int tileX, int tileZ) const
{
    if (!m_map || !m_map->hasWaterAt(tileX, tileZ)) {
        return 0.0f;
    }
    return m_map->getWaterDepth(tileX, tileZ, m_resources.get());
}

float TerrainQueryImpl::cornerHeight(int tileX, int tileZ) const
{
    return m_map->getHeightAt(tileX + tileZ * m_map->getWidth());
}

bool TerrainQueryImpl::holdsHazardWater(float x, float z, float minDepth) const
{
    const float tile = getTileLength();
    const int tx = static_cast<int>(x / tile), tz = static_cast<int>(z / tile);
    if (!insideMap(tx, tz) || !m_map->hasWaterAt(tx, tz)) {
        return false;
    }
    return minDepth <= 0.0f || waterDepthOfTile(tx, tz) > minDepth;
}

template <typename Test>
bool TerrainQueryImpl::anyTileAround(int tileX, int tileZ, int radius, Test test) const
{
    if (!m_map || radius < 0) {
        return false;
    }
    for (int z = tileZ - radius; z <= tileZ + radius; ++z) {
        for (int x = tileX - radius; x <= tileX + radius; ++x) {
            if (insideMap(x, z) && test(x, z)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace ai
