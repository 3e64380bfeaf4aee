#include "ai/TerrainQueryImpl.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace ai {

namespace {

constexpr float kDefaultTileLength = 16.0f;
constexpr int kDefaultMapSide = 256;
constexpr float kFlatGradient = 0.001f;
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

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
    if (!m_map) return -1.0f;
    int tileX = 0, tileZ = 0;
    worldToTile(x, z, tileX, tileZ);
    return m_map->hasWaterAt(tileX, tileZ) ? m_map->getWaterHeightAt(tileX, tileZ) : -1.0f;
}

float TerrainQueryImpl::getSlopeAngleAt(float x, float z) const
{
    if (!m_map) return 0.0f;
    int tileX = 0, tileZ = 0;
    worldToTile(x, z, tileX, tileZ);
    return m_map->getGroundAngleAt(tileX, tileZ);
}

float TerrainQueryImpl::getInterpolatedSlopeAngle(float x, float z) const
{
    return m_map ? m_map->getInterpolatedSlopeAngle(x, z) : 0.0f;
}

glm::vec3 TerrainQueryImpl::getSlopeDirectionAt(float x, float z) const
{
    if (!m_map) return glm::vec3(0.0f);
    return computeSlidingDirection(x / getTileLength(), z / getTileLength());
}

bool TerrainQueryImpl::isWaterAt(float x, float z) const
{
    if (!m_map) return false;
    int tileX = 0, tileZ = 0;
    worldToTile(x, z, tileX, tileZ);
    return m_map->hasWaterAt(tileX, tileZ);
}

float TerrainQueryImpl::getWaterDepthAt(float x, float z) const
{
    if (!m_map) return 0.0f;
    int tileX = 0, tileZ = 0;
    worldToTile(x, z, tileX, tileZ);
    if (!m_map->hasWaterAt(tileX, tileZ)) return 0.0f;
    return m_map->getWaterDepth(tileX, tileZ, m_resources.get());
}

bool TerrainQueryImpl::isValidPosition(float x, float z) const
{
    if (!m_map) return false;
    int tileX = 0, tileZ = 0;
    worldToTile(x, z, tileX, tileZ);
    return insideMap(tileX, tileZ);
}

bool TerrainQueryImpl::hasCollisionAt(float x, float z, float y) const
{
    if (!m_map) return false;
    int tileX = 0, tileZ = 0;
    worldToTile(x, z, tileX, tileZ);
    if (m_map->isNoWayAt(tileX, tileZ)) return true;
    const glm::vec2 objectTile = V2MapFile::getObjectTileAt(x, z);
    const int objectX = static_cast<int>(objectTile.x);
    const int objectZ = static_cast<int>(objectTile.y);
    if (!insideMap(objectX, objectZ)) return false;
    const int index = objectX + m_map->getWidth() * objectZ;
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
    tileX = static_cast<int>(x / getTileLength());
    tileZ = static_cast<int>(z / getTileLength());
}

void TerrainQueryImpl::tileToWorld(int tileX, int tileZ, float& x, float& z) const
{
    const float tile = getTileLength();
    x = static_cast<float>(tileX) * tile + tile / 2.0f;
    z = static_cast<float>(tileZ) * tile + tile / 2.0f;
}

bool TerrainQueryImpl::insideMap(int tileX, int tileZ) const
{
    return tileX >= 0 && tileZ >= 0 && tileX < getMapWidth() && tileZ < getMapHeight();
}

template <typename Test>
bool TerrainQueryImpl::anyTileNear(int tileX, int tileZ, int radius, Test test) const
{
    if (!m_map || radius < 0) return false;
    for (int z = tileZ - radius; z <= tileZ + radius; ++z) {
        for (int x = tileX - radius; x <= tileX + radius; ++x) {
            if (insideMap(x, z) && test(x, z)) return true;
        }
    }
    return false;
}

bool TerrainQueryImpl::isNearWater(int tileX, int tileZ, int radius) const
{
    return anyTileNear(tileX, tileZ, radius, [this](int x, int z) { return m_map->hasWaterAt(x, z); });
}

bool TerrainQueryImpl::isNearSteepSlope(int tileX, int tileZ, int radius, float minAngle) const
{
    return anyTileNear(tileX, tileZ, radius,
                       [this, minAngle](int x, int z) { return m_map->getGroundAngleAt(x, z) >= minAngle; });
}

bool TerrainQueryImpl::isNearDeepWater(int tileX, int tileZ, int radius, float minDepth) const
{
    if (minDepth <= 0.0f) return isNearWater(tileX, tileZ, radius);
    return anyTileNear(tileX, tileZ, radius, [this, minDepth](int x, int z) {
        return m_map->hasWaterAt(x, z) && m_map->getWaterDepth(x, z, m_resources.get()) > minDepth;
    });
}

glm::vec3 TerrainQueryImpl::computeSlidingDirection(float tileX, float tileZ) const
{
    if (!m_map) return glm::vec3(0.0f);
    const int side = m_map->getWidth();
    const auto clampTile = [side](float value) { return std::clamp(static_cast<int>(std::floor(value)), 0, side - 1); };
    const int i0 = clampTile(tileX), j0 = clampTile(tileZ);
    const int i1 = clampTile(tileX + 1.0f), j1 = clampTile(tileZ + 1.0f);
    const auto height = [&](int i, int j) { return m_map->getHeightAt(i + j * side); };
    const float h00 = height(i0, j0), h10 = height(i1, j0), h01 = height(i0, j1), h11 = height(i1, j1);
    const float span = 2.0f * getTileLength();
    const float gx = -((h10 - h00) + (h11 - h01)) / span;
    const float gz = -((h01 - h00) + (h11 - h10)) / span;
    const float length = std::sqrt(gx * gx + gz * gz);
    if (!(length > kFlatGradient)) return glm::vec3(0.0f);
    return {gx / length, 0.0f, gz / length};
}

void TerrainQueryImpl::slopeSamples(float x, float z, float radius, glm::vec3 (&points)[17])
{
    points[0] = {x, 0.0f, z};
    for (int k = 0; k < 8; ++k) {
        const float outer = static_cast<float>(k) * 45.0f * kDegrees;
        const float inner = (22.5f + static_cast<float>(k) * 45.0f) * kDegrees;
        points[1 + k] = {x + radius * std::cos(outer), 0.0f, z + radius * std::sin(outer)};
        points[9 + k] = {x + radius / 2.0f * std::cos(inner), 0.0f, z + radius / 2.0f * std::sin(inner)};
    }
}

float TerrainQueryImpl::computeMultiPointSlope(float x, float z, float radius) const
{
    if (!m_map) return 0.0f;
    glm::vec3 points[17];
    slopeSamples(x, z, radius, points);
    float steepest = m_map->getInterpolatedSlopeAngle(points[0].x, points[0].z);
    for (const glm::vec3& point : points) steepest = std::max(steepest, m_map->getInterpolatedSlopeAngle(point.x, point.z));
    return steepest;
}

glm::vec3 TerrainQueryImpl::computeMultiPointSlidingDirection(float x, float z, float radius) const
{
    if (!m_map) return glm::vec3(0.0f);
    glm::vec3 points[17];
    slopeSamples(x, z, radius, points);
    const glm::vec3* steepest = &points[0];
    float steepestAngle = m_map->getInterpolatedSlopeAngle(points[0].x, points[0].z);
    for (const glm::vec3& point : points) {
        const float angle = m_map->getInterpolatedSlopeAngle(point.x, point.z);
        if (angle > steepestAngle) {
            steepestAngle = angle;
            steepest = &point;
        }
    }
    return computeSlidingDirection(steepest->x / getTileLength(), steepest->z / getTileLength());
}

bool TerrainQueryImpl::sampleHazards(float x, float z, float radiusTiles, bool checkWater, glm::vec3& hazardPos,
                                     int& found, float minDepth) const
{
    found = 0;
    if (!m_map || !checkWater) return false;
    const float tile = getTileLength();
    const float reach = tile * radiusTiles;
    float weight = 0.0f, sumX = 0.0f, sumZ = 0.0f;
    const auto sample = [&](float distance, float degrees, float pointWeight) {
        const float px = x + std::cos(degrees * kDegrees) * distance;
        const float pz = z + std::sin(degrees * kDegrees) * distance;
        const int tileX = static_cast<int>(px / tile), tileZ = static_cast<int>(pz / tile);
        if (!insideMap(tileX, tileZ) || !m_map->hasWaterAt(tileX, tileZ)) return;
        if (minDepth > 0.0f && !(m_map->getWaterDepth(tileX, tileZ, m_resources.get()) > minDepth)) return;
        weight += pointWeight;
        sumX += pointWeight * px;
        sumZ += pointWeight * pz;
    };
    for (int k = 0; k < 8; ++k) sample(reach, static_cast<float>(k) * 45.0f, 1.0f);
    for (int k = 0; k < 8; ++k) sample(reach / 2.0f, 22.5f + static_cast<float>(k) * 45.0f, 2.0f);
    if (!(weight > 0.0f)) return false;
    hazardPos = {sumX / weight, 0.0f, sumZ / weight};
    found = 1;
    return true;
}

} // namespace ai
