// Per-tile queries and edits of the map grid: heights, normals, ray casts, water, flags,
// textures, objects, brightness, sound areas and danger fog.
#include "legacy/assets/V2MapFile.h"

#include "legacy/assets/V2MapRscFile.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include <glm/geometric.hpp>

namespace {

constexpr std::uint16_t kWaterFlags = 0x8080;
constexpr std::uint16_t kDynamicWaterFlag = 0x8000;
constexpr std::uint16_t kNoWayFlag = 0x20;
constexpr float kTile = 16.0f;

// Truncates toward zero into the int range; NaN gives 0 (float-to-int casts out of range are undefined).
int truncToInt(double value)
{
    if (!(value == value)) {
        return 0;
    }
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, low, high));
}

int floorToInt(double value)
{
    return truncToInt(std::floor(value));
}

long long cellIndexOf(int x, int y, int side)
{
    return static_cast<long long>(x) + static_cast<long long>(y) * side;
}

void logOobTerrainHeight()
{
    std::cout << "OOB terrain height requested! Returning -1" << std::endl;
}

} // namespace

// ---------------------------------------------------------------- indices

int V2MapFile::clampIndex(int index) const
{
    return std::clamp(index, 0, std::max(cellCount - 1, 0));
}

int V2MapFile::clampedCell(int x, int y) const
{
    const int last = std::max(side - 1, 0);
    return std::clamp(x, 0, last) + std::clamp(y, 0, last) * side;
}

int V2MapFile::halfIndexAtTile(int x, int y) const
{
    const long long index = static_cast<long long>(y >> 1) * halfSide + (x >> 1);
    return static_cast<int>(std::clamp<long long>(index, 0, std::max(halfCellCount - 1, 0)));
}

int V2MapFile::XY(const glm::vec2& tile) const
{
    return clampedCell(truncToInt(tile.x), truncToInt(tile.y));
}

glm::ivec2 V2MapFile::getWorldTilePosition(const glm::vec3& position)
{
    return {floorToInt(position.x / kTile), floorToInt(position.z / kTile)};
}

glm::vec2 V2MapFile::getXYAtWorldPosition(float x, float z)
{
    return {std::floor(x / kTile), std::floor(z / kTile)};
}

glm::vec2 V2MapFile::getObjectTileAt(float x, float z)
{
    return {std::floor(x / kTile - 0.5f), std::floor(z / kTile - 0.5f)};
}

// ---------------------------------------------------------------- heights

bool V2MapFile::v1HoldsWater(int i) const
{
    if (v1FlagMap[i] & 0x80) {
        return true;
    }
    if (waterMap[i] == 255) {
        return false;
    }
    return v1TextureMap[i] == 0 || v1SecondaryTextureMap[i] == 0 || heightMap[i] - waterMap[i] > 48;
}

float V2MapFile::getHeightAt(int index) const
{
    if (index < 0 || index >= cellCount) {
        std::cout << "OOB height requested for heightmap! Returning -1" << std::endl;
        return -1.0f;
    }
    if (isV1()) {
        const bool land = v1TextureMap[index] != 0 && v1SecondaryTextureMap[index] != 0 && !(v1FlagMap[index] & 0x80);
        return land ? 2.0f * heightMap[index] + 96.0f : 2.0f * waterMap[index];
    }
    return heightMap[index] * getHeightmapScale();
}

float V2MapFile::getTerrainHeightAt(int index) const
{
    if (index < 0 || index >= cellCount) {
        logOobTerrainHeight();
        return -1.0f;
    }
    return isV1() ? 2.0f * waterMap[index] : heightMap[index] * getHeightmapScale();
}

std::uint8_t V2MapFile::getRawHeightAt(int index) const
{
    return (index < 0 || index >= cellCount) ? 0 : heightMap[index];
}

void V2MapFile::setRawHeightAt(int index, std::uint8_t value)
{
    if (index >= 0 && index < cellCount) {
        heightMap[index] = value;
    }
}

V2MapFile::TileCorners V2MapFile::tileCornersAt(float x, float z) const
{
    const float u = (x - 8.0f) / kTile;
    const float v = (z - 8.0f) / kTile;
    const int last = side - 1;
    TileCorners t;
    t.cx = std::clamp(floorToInt(u), 0, last);
    t.cz = std::clamp(floorToInt(v), 0, last);
    t.a = u - static_cast<float>(t.cx);
    t.b = v - static_cast<float>(t.cz);
    t.nx = std::min(t.cx + 1, last);
    t.nz = std::min(t.cz + 1, last);
    t.rotated = isQuadRotatedAt(t.cx + t.cz * side);
    return t;
}

float V2MapFile::interpolate(float x, float z, float (V2MapFile::*height)(int) const) const
{
    const TileCorners t = tileCornersAt(x, z);
    const float a = t.a, b = t.b;
    float h00 = (this->*height)(t.cx + t.cz * side);
    float h10 = (this->*height)(t.nx + t.cz * side);
    float h01 = (this->*height)(t.cx + t.nz * side);
    float h11 = (this->*height)(t.nx + t.nz * side);
    if (t.rotated) {
        if (b < 1.0f - a) {
            h11 = h10 + h01 - h00;
        } else {
            h00 = h10 + h01 - h11;
        }
    } else if (b < a) {
        h01 = h00 + h11 - h10;
    } else {
        h10 = h00 + h11 - h01;
    }
    return (h00 * (1.0f - a) + h10 * a) * (1.0f - b) + (h01 * (1.0f - a) + h11 * a) * b;
}

float V2MapFile::getInterpolatedGroundHeight(float x, float z) const
{
    return interpolate(x, z, &V2MapFile::getHeightAt);
}

float V2MapFile::getInterpolatedTerrainHeight(float x, float z) const
{
    return interpolate(x, z, &V2MapFile::getTerrainHeightAt);
}

float V2MapFile::getHeightAtWorldPosition(const glm::vec3& position) const
{
    return getInterpolatedGroundHeight(position.x, position.z);
}

float V2MapFile::getPlaceGroundHeight(int x, int y) const
{
    if (placeGroundLevels.empty()) {
        return getInterpolatedGroundHeight((x + 1.0f) * kTile, (y + 1.0f) * kTile);
    }
    return placeGroundLevels[clampIndex(clampedCell(x, y))];
}

void V2MapFile::setGroundLevelAt(int x, int y, float level, float angle)
{
    if (!insideMap(x, y) || placeGroundLevels.empty()) {
        return;
    }
    const int index = x + y * side;
    placeGroundLevels[index] = level;
    groundAngles[index] = angle;
}

float V2MapFile::getGroundAngleAt(int x, int y) const
{
    if (groundAngles.empty()) {
        return 0.0f;
    }
    const long long index = cellIndexOf(x, y, side);
    return groundAngles[static_cast<std::size_t>(std::clamp<long long>(index, 0, cellCount - 1))];
}

float V2MapFile::getLowestHeight(int x, int y, bool waterOnly) const
{
    const int last = side - 1;
    const int centre = clampedCell(x, y);
    int lowest = heightMap[centre];
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = std::clamp(x + dx, 0, last);
            const int ny = std::clamp(y + dy, 0, last);
            const int index = nx + ny * side;
            if (waterOnly && index != centre && !hasWaterAt(index)) {
                continue;
            }
            lowest = std::min<int>(lowest, heightMap[index]);
        }
    }
    return static_cast<float>(lowest);
}

glm::vec3 V2MapFile::getObjectAnchor(int x, int y) const
{
    return {(x + 1.0f) * kTile, 0.0f, (y + 1.0f) * kTile};
}

float V2MapFile::getObjectHeightForFootprint(int x, int y, float r) const
{
    const float cx = (x + 1.0f) * kTile;
    const float cz = (y + 1.0f) * kTile;
    if (r <= 0.0f) {
        return getInterpolatedGroundHeight(cx, cz);
    }
    const float d = r * 0.70710677f;
    const float h = r * 0.5f;
    const float offsets[13][2] = {{0, 0},  {r, 0},  {-r, 0}, {0, r},  {0, -r}, {d, d},  {d, -d},
                                  {-d, d}, {-d, -d}, {h, 0}, {-h, 0}, {0, h},  {0, -h}};
    float lowest = std::numeric_limits<float>::max();
    for (const auto& offset : offsets) {
        lowest = std::min(lowest, getInterpolatedGroundHeight(cx + offset[0], cz + offset[1]));
    }
    return lowest;
}

float V2MapFile::getObjectHeightAt(int index) const
{
    return objectHeightMap[clampIndex(index)] * (isV1() ? 2.0f : getHeightmapScale());
}

void V2MapFile::setObjectBaseY(int x, int y, float value)
{
    objectBaseY[static_cast<int>(cellIndexOf(x, y, side))] = value;
}

bool V2MapFile::getObjectBaseY(int x, int y, float& value) const
{
    const auto found = objectBaseY.find(static_cast<int>(cellIndexOf(x, y, side)));
    if (found == objectBaseY.end()) {
        return false;
    }
    value = found->second;
    return true;
}

void V2MapFile::clearObjectBaseY()
{
    objectBaseY.clear();
}

glm::vec3 V2MapFile::getPositionAtCenterTile(const glm::vec2& tile) const
{
    const float s = static_cast<float>(side);
    if (!(tile.x >= 0.0f && tile.y >= 0.0f && tile.x <= s && tile.y <= s)) {
        return glm::vec3(0.0f);
    }
    const float wx = (tile.x + 1.0f) * kTile;
    const float wz = (tile.y + 1.0f) * kTile;
    const int x = truncToInt(tile.x);
    const int y = truncToInt(tile.y);
    float h;
    if (hasWaterAt(x, y)) {
        h = getWaterHeightAt(x, y);
    } else if (!placeGroundLevels.empty()) {
        h = placeGroundLevels[clampedCell(x, y)];
    } else {
        h = getInterpolatedGroundHeight(wx, wz);
    }
    return {wx, h, wz};
}

// ---------------------------------------------------------------- normals

glm::vec3 V2MapFile::getExactFaceNormalAt(float x, float z) const
{
    const TileCorners t = tileCornersAt(x, z);
    const float a = t.a, b = t.b;
    const float x0 = t.cx * kTile, x1 = (t.cx + 1) * kTile, z0 = t.cz * kTile, z1 = (t.cz + 1) * kTile;
    const glm::vec3 p00(x0, getHeightAt(t.cx + t.cz * side), z0);
    const glm::vec3 p10(x1, getHeightAt(t.nx + t.cz * side), z0);
    const glm::vec3 p01(x0, getHeightAt(t.cx + t.nz * side), z1);
    const glm::vec3 p11(x1, getHeightAt(t.nx + t.nz * side), z1);
    glm::vec3 n;
    if (t.rotated) {
        n = (b < 1.0f - a) ? glm::cross(p10 - p00, p01 - p00) : glm::cross(p11 - p10, p01 - p10);
    } else {
        n = (b < a) ? glm::cross(p10 - p00, p11 - p00) : glm::cross(p11 - p00, p01 - p00);
    }
    if (!(glm::dot(n, n) > 1e-20f)) {
        return {0.0f, 1.0f, 0.0f};
    }
    n = glm::normalize(n);
    return n.y < 0.0f ? -n : n;
}

float V2MapFile::getInterpolatedSlopeAngle(float x, float z) const
{
    return std::acos(std::clamp(getExactFaceNormalAt(x, z).y, -1.0f, 1.0f)) * 57.29578f;
}

float V2MapFile::getSlopeAngleAtWorldPosition(const glm::vec3& position) const
{
    return getInterpolatedSlopeAngle(position.x, position.z);
}

glm::vec3 V2MapFile::getTerrainNormalAtWorldPosition(float x, float z, float step) const
{
    const float dx = (getInterpolatedGroundHeight(x - step, z) - getInterpolatedGroundHeight(x + step, z)) / (2.0f * step);
    const float dz = (getInterpolatedGroundHeight(x, z - step) - getInterpolatedGroundHeight(x, z + step)) / (2.0f * step);
    return glm::normalize(glm::vec3(dx, 1.0f, dz));
}

glm::vec2 V2MapFile::getTerrainPitchRoll(float x, float z, const glm::vec3& forward, float length, float width) const
{
    glm::vec2 f(forward.x, forward.z);
    f = glm::dot(f, f) > 0.0f ? glm::normalize(f) : glm::vec2(0.0f, 1.0f);
    const glm::vec2 q(-f.y, f.x);
    const float extent = std::max(length, width);
    glm::vec3 n;
    if (extent <= 12.0f) {
        n = getExactFaceNormalAt(x, z);
    } else {
        const glm::vec2 centre(x, z);
        const glm::vec2 back = centre - f * (length * 0.5f);
        const glm::vec2 front = centre + f * (length * 0.5f);
        const glm::vec2 halfWidth = q * (width * 0.5f);
        std::vector<glm::vec2> points = {centre, centre, back, front, centre + halfWidth, centre - halfWidth};
        if (extent > 32.0f) {
            points.insert(points.end(), {back + halfWidth, back - halfWidth, front + halfWidth, front - halfWidth});
        }
        glm::vec3 sum(0.0f);
        for (const glm::vec2& point : points) {
            sum += getExactFaceNormalAt(point.x, point.y);
        }
        n = glm::normalize(sum);
    }
    const float pitch = std::atan2(-(n.x * f.x + n.z * f.y), n.y);
    const float roll = std::atan2(-(n.x * f.y - n.z * f.x), n.y);
    return {pitch, roll};
}

float V2MapFile::getAngleBetweenPoints(const glm::vec3& a, const glm::vec3& b)
{
    return std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f));
}

// ---------------------------------------------------------------- ray casts

V2MapFile::RaycastResult V2MapFile::raycast(const glm::vec3& from, const glm::vec3& to, float maxDistance,
                                            float (V2MapFile::*height)(float, float) const) const
{
    RaycastResult result;
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    if (!(length >= 0.001f)) {
        return result;
    }
    const float distance = std::min(maxDistance, length);
    const int k = truncToInt(distance * 0.125f);
    if (k < 0) {
        return result;
    }
    const int steps = std::min(k, 499) + 1;
    const glm::vec3 direction = d / length;
    const float limit = side * kTile;
    auto pointAt = [&](float t) { return from + t * direction; };
    int hitStep = 0;
    float hitT = 0.0f;
    for (int i = 1; i <= steps; ++i) {
        const float t = distance * static_cast<float>(i) / static_cast<float>(steps);
        const glm::vec3 p = pointAt(t);
        result.steps = i;
        if (!(p.x >= 0.0f && p.x < limit && p.z >= 0.0f && p.z < limit)) {
            return result;
        }
        if (p.y <= (this->*height)(p.x, p.z)) {
            hitStep = i;
            hitT = t;
            break;
        }
    }
    if (hitStep == 0) {
        return result;
    }
    float lo = 8.0f * static_cast<float>(hitStep - 1);
    float hi = hitT;
    for (int i = 0; i < 5; ++i) {
        const float mid = (lo + hi) * 0.5f;
        const glm::vec3 p = pointAt(mid);
        if (p.y > (this->*height)(p.x, p.z)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    result.hit = true;
    result.distance = (lo + hi) * 0.5f;
    glm::vec3 point = pointAt(result.distance);
    point.y = (this->*height)(point.x, point.z);
    result.point = point;
    result.normal = glm::normalize(glm::vec3((this->*height)(point.x - 1.0f, point.z) - (this->*height)(point.x + 1.0f, point.z), 2.0f,
                                             (this->*height)(point.x, point.z - 1.0f) - (this->*height)(point.x, point.z + 1.0f)));
    return result;
}

V2MapFile::RaycastResult V2MapFile::raycastTerrain(const glm::vec3& from, const glm::vec3& to, float maxDistance) const
{
    return raycast(from, to, maxDistance, &V2MapFile::getInterpolatedGroundHeight);
}

V2MapFile::RaycastResult V2MapFile::raycastTerrainOnly(const glm::vec3& from, const glm::vec3& to, float maxDistance) const
{
    return raycast(from, to, maxDistance, &V2MapFile::getInterpolatedTerrainHeight);
}

// ---------------------------------------------------------------- water

bool V2MapFile::holdsBorderWater(int x, int y) const
{
    return borderWaterLevel > 0.0f && x >= -borderWaterMargin && y >= -borderWaterMargin &&
           x < side + borderWaterMargin && y < side + borderWaterMargin;
}

bool V2MapFile::hasWaterAt(int x, int y) const
{
    if (!insideMap(x, y)) {
        return holdsBorderWater(x, y);
    }
    return hasWaterAt(x + y * side);
}

bool V2MapFile::hasWaterAt(int index) const
{
    if (index < 0 || index >= cellCount) {
        return false;
    }
    return isV1() ? v1HoldsWater(index) : (flagMap[index] & kWaterFlags) != 0;
}

bool V2MapFile::hasOriginalWaterAt(int index) const
{
    if (index < 0 || index >= cellCount) {
        return false;
    }
    if (isV1()) {
        return (v1FlagMap[index] & 0x80) || (waterMap[index] != 255 && heightMap[index] - waterMap[index] > 48);
    }
    return (flagMap[index] & 0x80) != 0;
}

bool V2MapFile::hasOriginalWaterAt(int x, int y) const
{
    return insideMap(x, y) && hasOriginalWaterAt(x + y * side);
}

bool V2MapFile::hasDynamicWaterAt(int index) const
{
    return !isV1() && index >= 0 && index < cellCount && (flagMap[index] & kDynamicWaterFlag) != 0;
}

bool V2MapFile::hasDynamicWaterAt(int x, int y) const
{
    return insideMap(x, y) && hasDynamicWaterAt(x + y * side);
}

std::uint8_t V2MapFile::getWaterAt(int index) const
{
    return isV1() ? 0 : waterMap[clampIndex(index)];
}

void V2MapFile::setWaterAt(int x, int y)
{
    const int index = static_cast<int>(std::clamp<long long>(cellIndexOf(x, y, side), 0, cellCount - 1));
    if (isV1()) {
        v1FlagMap[index] |= 0x80;
    } else {
        flagMap[index] |= kDynamicWaterFlag;
    }
}

void V2MapFile::setWaterAt(int x, int y, int)
{
    setWaterAt(x, y);
}

void V2MapFile::setWaterIndexAt(int x, int y, int index)
{
    if (isV1()) {
        throw std::runtime_error("setWaterIndexAt only supported for V2-format maps.");
    }
    const int cell = static_cast<int>(std::clamp<long long>(cellIndexOf(x, y, side), 0, cellCount - 1));
    waterMap[cell] = static_cast<std::uint8_t>(std::clamp(index, 0, 255));
    if (index > 0) {
        flagMap[cell] |= kDynamicWaterFlag;
    } else {
        flagMap[cell] &= static_cast<std::uint16_t>(~kDynamicWaterFlag);
    }
}

float V2MapFile::getWaterHeightAt(int x, int y) const
{
    if (!insideMap(x, y)) {
        return holdsBorderWater(x, y) ? borderWaterLevel : -1.0f;
    }
    if (!isV1()) {
        return borderWaterLevel > 0.0f ? borderWaterLevel : -1.0f;
    }
    const int index = x + y * side;
    if (!v1WaterLevelMap.empty() && v1WaterLevelMap[index] != 0) {
        return v1WaterLevelMap[index] * 2.0f;
    }
    return (getLowestHeight(x, y, true) + 48.0f) * 2.0f;
}

std::uint8_t V2MapFile::getV1WaterLevelAt(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= v1WaterLevelMap.size()) {
        return 0;
    }
    return v1WaterLevelMap[index];
}

float V2MapFile::getWaterDepth(int x, int y, const V2MapRscFile* resources) const
{
    if (!hasWaterAt(x, y)) {
        return 0.0f;
    }
    const int index = static_cast<int>(std::clamp<long long>(cellIndexOf(x, y, side), 0, cellCount - 1));
    if (isV1()) {
        const float surface = getWaterHeightAt(x, y);
        if (!insideMap(x, y)) {
            logOobTerrainHeight();
            return surface + 1.0f;
        }
        return surface - 2.0f * waterMap[index];
    }
    const int body = waterMap[index];
    if (resources == nullptr || body >= resources->getWaterCount()) {
        return 10.0f;
    }
    const float scale = getHeightmapScale();
    return std::max(resources->getWater(body).level * scale - heightMap[index] * scale, 0.0f);
}

int V2MapFile::getWaterTextureIDAt(int index, int defaultId) const
{
    if (!isV1()) {
        return defaultId;
    }
    const int i = clampIndex(index);
    return (v1TextureMap[i] != 0 && v1SecondaryTextureMap[i] != 0) ? v1TextureMap[i] : 0;
}

bool V2MapFile::shouldFillWater(int fromIndex, int toIndex, const V2MapRscFile* resources) const
{
    const int from = clampIndex(fromIndex);
    const int to = clampIndex(toIndex);
    if (isV1()) {
        return heightMap[to] >= heightMap[from];
    }
    if (resources == nullptr || waterMap[to] >= resources->getWaterCount()) {
        return false;
    }
    return resources->getWater(waterMap[to]).level >= heightMap[from];
}

// ---------------------------------------------------------------- flags, textures, objects

std::uint16_t V2MapFile::getFlagsAt(int index) const
{
    if (index < 0 || index >= cellCount) {
        return 0;
    }
    return isV1() ? v1FlagMap[index] : flagMap[index];
}

std::uint16_t V2MapFile::getFlagsAt(int x, int y) const
{
    return insideMap(x, y) ? getFlagsAt(x + y * side) : 0;
}

bool V2MapFile::isNoWayAt(int index) const
{
    return (getFlagsAt(index) & kNoWayFlag) != 0;
}

bool V2MapFile::isNoWayAt(int x, int y) const
{
    return (getFlagsAt(x, y) & kNoWayFlag) != 0;
}

void V2MapFile::setNoWayAt(int x, int y, bool enabled)
{
    const long long index = cellIndexOf(x, y, side);
    if (isV1()) {
        if (insideMap(x, y)) {
            v1FlagMap[index] = static_cast<std::uint8_t>(enabled ? (v1FlagMap[index] | kNoWayFlag) : (v1FlagMap[index] & ~kNoWayFlag));
        }
        return;
    }
    if (!insideMap(x, y)) {
        std::cout << "[V2MapFile] setNoWayAt: xy=" << index << " out of range (size=" << cellCount << ")" << std::endl;
        return;
    }
    const std::uint16_t old = flagMap[index];
    flagMap[index] = static_cast<std::uint16_t>(enabled ? (old | kNoWayFlag) : (old & ~kNoWayFlag));
    std::cout << "[V2MapFile] setNoWayAt: xy=" << index << " enabled=" << (enabled ? 1 : 0) << " oldFlags=0x" << std::hex
              << old << " newFlags=0x" << flagMap[index] << std::dec << std::endl;
}

bool V2MapFile::isQuadRotatedAt(int index) const
{
    return (getFlagsAt(index) & (isV1() ? 0x40 : 0x10)) != 0;
}

int V2MapFile::getTextureDirectionAt(int index) const
{
    return getFlagsAt(index) & 3;
}

void V2MapFile::setTextureDirectionAt(int index, int direction)
{
    if (index < 0 || index >= cellCount) {
        return;
    }
    if (isV1()) {
        v1FlagMap[index] = static_cast<std::uint8_t>((v1FlagMap[index] & ~3) | (direction & 3));
    } else {
        flagMap[index] = static_cast<std::uint16_t>((flagMap[index] & ~3) | (direction & 3));
    }
}

int V2MapFile::getTextureIDAt(int index) const
{
    const int i = clampIndex(index);
    if (!isV1()) {
        return textureMap[i];
    }
    const bool inside = index >= 0 && index < cellCount;
    return (inside && v1HoldsWater(i)) ? std::max<int>(v1TextureMap[i], 1) : v1TextureMap[i];
}

int V2MapFile::getSecondaryTextureIDAt(int index) const
{
    const int i = clampIndex(index);
    if (!isV1()) {
        return secondaryTextureMap[i];
    }
    const bool inside = index >= 0 && index < cellCount;
    return (inside && v1HoldsWater(i)) ? std::max<int>(v1SecondaryTextureMap[i], 1) : v1SecondaryTextureMap[i];
}

void V2MapFile::setTextureIDAt(int index, int id)
{
    if (index < 0 || index >= cellCount) {
        return;
    }
    if (isV1()) {
        v1TextureMap[index] = static_cast<std::uint8_t>(id);
    } else {
        textureMap[index] = static_cast<std::uint16_t>(id);
    }
}

void V2MapFile::setSecondaryTextureIDAt(int index, int id)
{
    if (index < 0 || index >= cellCount) {
        return;
    }
    if (isV1()) {
        v1SecondaryTextureMap[index] = static_cast<std::uint8_t>(id);
    } else {
        secondaryTextureMap[index] = static_cast<std::uint16_t>(id);
    }
}

std::uint16_t V2MapFile::getObjectAt(int index) const
{
    return (index < 0 || index >= cellCount) ? 0xFFFF : objectMap[index];
}

void V2MapFile::setObjectAt(int x, int y, std::uint16_t objectIndex)
{
    if (insideMap(x, y)) {
        objectMap[x + y * side] = objectIndex;
    }
}

void V2MapFile::clearObjectAt(int x, int y)
{
    setObjectAt(x, y, 0xFFFF);
}

void V2MapFile::clearGround(const std::vector<glm::ivec2>& cells)
{
    std::array<int, 4> rect{side, side, -1, -1};
    for (const glm::ivec2& cell : cells) {
        if (!insideMap(cell.x, cell.y)) {
            continue;
        }
        if (clearedGroundMask.empty()) {
            clearedGroundMask.assign(static_cast<std::size_t>(cellCount), 0);
        }
        clearedGroundMask[cell.x + cell.y * side] = 1;
        rect = {std::min(rect[0], cell.x), std::min(rect[1], cell.y), std::max(rect[2], cell.x), std::max(rect[3], cell.y)};
    }
    if (rect[2] >= 0) {
        clearedGroundRects.push_back(rect);
    }
}

int V2MapFile::getBrightnessAt(int index) const
{
    const int b = lightMapDay[clampIndex(index)];
    if (!isV1()) {
        return b;
    }
    // First-game brightness is inverted and its scale ends at 55; darker bytes are black.
    return std::clamp(static_cast<int>((55.0f - b) / 55.0f * 255.0f), 0, 255);
}

int V2MapFile::getBrightnessAt(int x, int y) const
{
    return getBrightnessAt(static_cast<int>(std::clamp<long long>(cellIndexOf(x, y, side), 0, cellCount - 1)));
}

std::uint16_t V2MapFile::getWalkableFlagsAt(const glm::vec2& tile) const
{
    if (walkableFlags.empty()) {
        return 0;
    }
    return walkableFlags[clampIndex(truncToInt(static_cast<double>(tile.y) * side + tile.x))];
}

void V2MapFile::setWalkableFlagsAt(const glm::vec2& tile, std::uint16_t flags)
{
    if (!walkableFlags.empty()) {
        walkableFlags[clampIndex(truncToInt(static_cast<double>(tile.y) * side + tile.x))] = flags;
    }
}

// ---------------------------------------------------------------- sound areas and fog

std::uint8_t V2MapFile::getAmbientAudioIDAt(int x, int y) const
{
    const long long index = static_cast<long long>(y >> 1) * halfSide + (x >> 1);
    return (index < 0 || index >= halfCellCount) ? ambientMap[0] : ambientMap[index];
}

std::map<std::uint8_t, float> V2MapFile::getAmbientAudioBlendWeights(int x, int y, int r) const
{
    std::map<std::uint8_t, float> weights;
    if (r < 0) {
        return weights;
    }
    const int row0 = y >> 1;
    const int col0 = x >> 1;
    const int firstI = static_cast<int>(std::max<long long>(-r, -static_cast<long long>(row0)));
    const int lastI = static_cast<int>(std::min<long long>(r, static_cast<long long>(halfSide) - 1 - row0));
    const int firstJ = static_cast<int>(std::max<long long>(-r, -static_cast<long long>(col0)));
    const int lastJ = static_cast<int>(std::min<long long>(r, static_cast<long long>(halfSide) - 1 - col0));
    for (int i = firstI; i <= lastI; ++i) {
        for (int j = firstJ; j <= lastJ; ++j) {
            const float d = std::sqrt(static_cast<float>(i) * i + static_cast<float>(j) * j);
            if (d > static_cast<float>(r)) {
                continue;
            }
            const float w = 1.0f - d / (static_cast<float>(r) + 1.0f);
            weights[ambientMap[(row0 + i) * halfSide + (col0 + j)]] += w * w;
        }
    }
    float sumOfSquares = 0.0f;
    for (const auto& entry : weights) {
        sumOfSquares += entry.second * entry.second;
    }
    if (sumOfSquares > 0.0f) {
        const float norm = std::sqrt(sumOfSquares);
        for (auto& entry : weights) {
            entry.second /= norm;
        }
    }
    return weights;
}

int V2MapFile::getFogIndexAt(int x, int y) const
{
    return static_cast<int>(fogMap[halfIndexAtTile(x, y)]) - 1;
}

void V2MapFile::setFogZoneBounds(int zone, float floor, float ceiling)
{
    if (zone < 0) {
        return;
    }
    const auto needed = static_cast<std::size_t>(zone) + 1;
    if (fogCeilings.size() < needed) {
        fogCeilings.resize(needed, 0.0f);
    }
    if (fogFloors.size() < needed) {
        fogFloors.resize(needed, 0.0f);
    }
    fogFloors[zone] = floor;
    fogCeilings[zone] = ceiling;
}

float V2MapFile::dangerCeilingOf(const V2MapRscFile& resources, int zone) const
{
    if (static_cast<std::size_t>(zone) < fogCeilings.size() && fogCeilings[zone] != 0.0f) {
        return fogCeilings[zone];
    }
    return (resources.getFog(zone).altitude + (isV1() ? 48.0f : 0.0f)) * getHeightmapScale();
}

// The lethal fog zone over a tile, or −1.
int V2MapFile::dangerZoneAt(const V2MapRscFile* resources, int tileX, int tileY) const
{
    if (resources == nullptr) {
        return -1;
    }
    const int zone = getFogIndexAt(tileX, tileY);
    if (zone < 0 || resources->getFog(zone).danger != 1) {
        return -1;
    }
    return zone;
}

bool V2MapFile::getDangerFogCeiling(const V2MapRscFile* resources, float x, float z, float& ceiling) const
{
    const int zone = dangerZoneAt(resources, truncToInt(x / kTile), truncToInt(z / kTile));
    if (zone < 0) {
        return false;
    }
    ceiling = dangerCeilingOf(*resources, zone);
    return true;
}

bool V2MapFile::hasDangerTileAt(const V2MapRscFile* resources, const glm::ivec2& tile) const
{
    const int zone = dangerZoneAt(resources, tile.x, tile.y);
    if (zone < 0) {
        return false;
    }
    const float lowest = getLowestHeight(tile.x, tile.y, false) + (isV1() ? 48.0f : 0.0f);
    return lowest * getHeightmapScale() < dangerCeilingOf(*resources, zone);
}

bool V2MapFile::hasDangerTileAt(const std::shared_ptr<V2MapRscFile>& resources, const glm::ivec2& tile) const
{
    return hasDangerTileAt(resources.get(), tile);
}

bool V2MapFile::isPositionInDangerFog(const V2MapRscFile* resources, const glm::vec3& position) const
{
    float ceiling = 0.0f;
    return getDangerFogCeiling(resources, position.x, position.z, ceiling) && position.y < ceiling;
}

float V2MapFile::dangerFogStrength(const V2MapRscFile* resources, const glm::vec3& position) const
{
    const float strength = isPositionInDangerFog(resources, position) ? 1.0f : 0.0f;
    return dangerFogStrengthProvider ? std::max(strength, dangerFogStrengthProvider(position)) : strength;
}
