#include "ai/KRWalkableSurfaceSnapshot.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace {

constexpr float kCornerReach = 10.0f;
constexpr float kJoinStep = 2.0f;

bool hasSurface(float height)
{
    return height > KRWalkableSurfaceSnapshot::kNoSurface * 0.5f;
}

int clampSelector(int value, int top)
{
    return std::clamp(value, 0, top);
}

float blendLinear(float a, float b, float t)
{
    return a + (b - a) * t;
}

int turnDifference(int a, int b)
{
    const int d = std::abs(a - b) & 7;
    return std::min(d, 8 - d);
}

} // namespace

bool KRWalkableSurfaceSnapshot::gridCoordinates(float x, float z, float& gx, float& gz) const
{
    if (width <= 0 || height <= 0 || !(cellSize > 0.0f)) return false;
    gx = (x - originX) / cellSize;
    gz = (z - originZ) / cellSize;
    return gx >= 0.0f && gz >= 0.0f && gx <= float(width - 1) && gz <= float(height - 1);
}

std::int32_t KRWalkableSurfaceSnapshot::cellIndexAt(float x, float z) const
{
    float gx = 0.0f, gz = 0.0f;
    if (!gridCoordinates(x, z, gx, gz)) return -1;
    return std::int32_t(std::round(gz)) * width + std::int32_t(std::round(gx));
}

glm::vec2 KRWalkableSurfaceSnapshot::cellCentre(std::int32_t cell) const
{
    return {originX + float(cell % width) * cellSize, originZ + float(cell / width) * cellSize};
}

float KRWalkableSurfaceSnapshot::surfaceHeight(std::int32_t cell, int layer) const
{
    const std::size_t n = std::size_t(cellCount());
    if (cell < 0 || std::size_t(cell) >= n) return kNoSurface;
    if (layer == 1) return layer1Heights.size() == n ? layer1Heights[std::size_t(cell)] : kNoSurface;
    if (layer < 2 || layer > 3 || upperLayerHeights.size() != 2 * n) return kNoSurface;
    return upperLayerHeights[2 * std::size_t(cell) + std::size_t(layer - 2)];
}

std::uint32_t KRWalkableSurfaceSnapshot::surfaceId(std::int32_t cell, int layer) const
{
    const std::size_t n = std::size_t(cellCount());
    if (cell < 0 || std::size_t(cell) >= n) return 0;
    if (layer == 1) return layer1Ids.size() == n ? layer1Ids[std::size_t(cell)] : 0;
    if (layer < 2 || layer > 3 || upperLayerIds.size() != 2 * n) return 0;
    return upperLayerIds[2 * std::size_t(cell) + std::size_t(layer - 2)];
}

void KRWalkableSurfaceSnapshot::setSurface(std::int32_t cell, int layer, float value, std::uint32_t id)
{
    const std::size_t n = std::size_t(cellCount());
    if (cell < 0 || std::size_t(cell) >= n || layer < 1 || layer > 3) return;
    if (layer == 1) {
        if (layer1Heights.size() == n) layer1Heights[std::size_t(cell)] = value;
        if (layer1Ids.size() == n) layer1Ids[std::size_t(cell)] = id;
        return;
    }
    if (upperLayerHeights.size() != 2 * n) upperLayerHeights.assign(2 * n, kNoSurface);
    if (upperLayerIds.size() != 2 * n) upperLayerIds.assign(2 * n, 0);
    const std::size_t at = 2 * std::size_t(cell) + std::size_t(layer - 2);
    upperLayerHeights[at] = value;
    upperLayerIds[at] = id;
}

float KRWalkableSurfaceSnapshot::nodeHeight(std::int32_t cell, int layer) const
{
    if (layer > 0) return surfaceHeight(cell, layer);
    if (cell < 0 || std::size_t(cell) >= terrainHeights.size()) return kNoSurface;
    return terrainHeights[std::size_t(cell)];
}

bool KRWalkableSurfaceSnapshot::trailMarked(std::int32_t cell, int layer) const
{
    const std::size_t n = std::size_t(cellCount());
    if (cell < 0 || std::size_t(cell) >= n || layer < 0 || layer > 3) return false;
    const std::size_t at = std::size_t(cell);
    if (layer == 0) return groundTrail.size() == n && groundTrail[at] != 0;
    if (layer == 1) return layer1Trail.size() == n && layer1Trail[at] != 0;
    return upperLayerTrail.size() == 2 * n && upperLayerTrail[2 * at + std::size_t(layer - 2)] != 0;
}

std::uint8_t KRWalkableSurfaceSnapshot::clearanceOf(std::int32_t cell, int layer) const
{
    const std::size_t n = std::size_t(cellCount());
    if (cell < 0 || std::size_t(cell) >= n) return 0;
    if (layer == 1) return layer1Clearance.size() == n ? layer1Clearance[std::size_t(cell)] : 0;
    if (layer < 2 || layer > 3 || upperLayerClearance.size() != 2 * n) return 0;
    return upperLayerClearance[2 * std::size_t(cell) + std::size_t(layer - 2)];
}

int KRWalkableSurfaceSnapshot::nearestLayer(std::int32_t cell, float y, float limit) const
{
    return nearestLayerAbove(cell, y, limit, -std::numeric_limits<float>::infinity());
}

int KRWalkableSurfaceSnapshot::nearestLayerAbove(std::int32_t cell, float y, float limit, float floor) const
{
    int pick = 0;
    float best = limit;
    for (int layer = 1; layer <= 3; ++layer) {
        const float h = surfaceHeight(cell, layer);
        if (!hasSurface(h) || h < floor) continue;
        const float distance = std::abs(h - y);
        if (distance <= best) {
            best = distance;
            pick = layer;
        }
    }
    return pick;
}

const std::vector<std::uint8_t>& KRWalkableSurfaceSnapshot::flow(int clearance, int mode, int layer) const
{
    return flows[std::size_t(clampSelector(clearance, 2))][std::size_t(clampSelector(mode, 2))]
                [std::size_t(clampSelector(layer, 3))];
}

std::vector<std::uint8_t>& KRWalkableSurfaceSnapshot::flow(int clearance, int mode, int layer)
{
    return flows[std::size_t(clampSelector(clearance, 2))][std::size_t(clampSelector(mode, 2))]
                [std::size_t(clampSelector(layer, 3))];
}

std::int32_t KRWalkableSurfaceSnapshot::layerAt(float x, float z, float y, float tolerance) const
{
    const std::int32_t cell = cellIndexAt(x, z);
    return cell < 0 ? 0 : nearestLayer(cell, y, tolerance);
}

float KRWalkableSurfaceSnapshot::cornerBlend(float gx, float gz, float reference, float floor) const
{
    const int fx = int(std::floor(gx)), fz = int(std::floor(gz));
    const auto corner = [&](int column, int row) {
        if (column < 0 || row < 0 || column >= width || row >= height) return reference;
        const std::int32_t cell = row * width + column;
        const int layer = nearestLayerAbove(cell, reference, kCornerReach, floor);
        return layer > 0 ? surfaceHeight(cell, layer) : reference;
    };
    const float a = gx - float(fx), b = gz - float(fz);
    return blendLinear(blendLinear(corner(fx, fz), corner(fx + 1, fz), a), blendLinear(corner(fx, fz + 1), corner(fx + 1, fz + 1), a), b);
}

float KRWalkableSurfaceSnapshot::surfaceAt(float x, float z, int layer) const
{
    float gx = 0.0f, gz = 0.0f;
    if (layer <= 0 || !gridCoordinates(x, z, gx, gz)) return kNoSurface;
    const float own = surfaceHeight(cellIndexAt(x, z), layer);
    if (!hasSurface(own)) return kNoSurface;
    return cornerBlend(gx, gz, own, -std::numeric_limits<float>::infinity());
}

float KRWalkableSurfaceSnapshot::surfaceAtNear(float x, float z, float y) const
{
    float gx = 0.0f, gz = 0.0f;
    if (!gridCoordinates(x, z, gx, gz)) return kNoSurface;
    const std::int32_t cell = cellIndexAt(x, z);
    const float terrain = std::size_t(cell) < terrainHeights.size() ? terrainHeights[std::size_t(cell)] : kNoSurface;
    if (!hasSurface(surfaceHeight(cell, 1))) return kNoSurface;
    const float floor = terrain - 1.0f;
    float picked = kNoSurface;
    if (const int layer = nearestLayerAbove(cell, y, kCornerReach, floor)) picked = surfaceHeight(cell, layer);
    if (!hasSurface(picked)) {
        const int fx = int(std::floor(gx)), fz = int(std::floor(gz));
        float best = kCornerReach;
        for (const auto& [column, row] : {std::pair{fx, fz}, {fx + 1, fz}, {fx, fz + 1}, {fx + 1, fz + 1}}) {
            if (column < 0 || row < 0 || column >= width || row >= height) continue;
            const std::int32_t corner = row * width + column;
            const int layer = nearestLayerAbove(corner, y, best, floor);
            const float h = layer > 0 ? surfaceHeight(corner, layer) : kNoSurface;
            if (hasSurface(h) && h > terrain + 1.0f) {
                picked = h;
                best = std::abs(h - y);
            }
        }
    }
    if (!hasSurface(picked)) {
        if (const int layer = nearestLayer(cell, y, std::numeric_limits<float>::infinity()))
            picked = surfaceHeight(cell, layer);
    }
    return hasSurface(picked) ? cornerBlend(gx, gz, picked, floor) : kNoSurface;
}

float KRWalkableSurfaceSnapshot::surfaceNear(float x, float z, float y, float tolerance, float radiusCells) const
{
    const std::int32_t cell = cellIndexAt(x, z);
    if (cell < 0) return kNoSurface;
    const int column = cell % width, row = cell / width;
    const float reach = radiusCells * cellSize;
    float best = tolerance, picked = kNoSurface;
    for (int r = row - 1; r <= row + 1; ++r) {
        for (int c = column - 1; c <= column + 1; ++c) {
            if (c < 0 || r < 0 || c >= width || r >= height) continue;
            const std::int32_t near = r * width + c;
            const glm::vec2 centre = cellCentre(near);
            if (std::hypot(centre.x - x, centre.y - z) > reach) continue;
            for (int layer = 1; layer <= 3; ++layer) {
                const float h = surfaceHeight(near, layer);
                if (hasSurface(h) && std::abs(h - y) <= best) {
                    best = std::abs(h - y);
                    picked = h;
                }
            }
        }
    }
    return picked;
}

bool KRWalkableSurfaceSnapshot::surfaceJoins(float x0, float z0, int layer0, float x1, float z1, int layer1) const
{
    const std::int32_t cell0 = cellIndexAt(x0, z0), cell1 = cellIndexAt(x1, z1);
    if (cell0 < 0 || cell1 < 0 || layer0 <= 0 || layer1 <= 0) return true;
    if (cell0 == cell1 && layer0 == layer1) return true;
    if (!hasSurface(surfaceHeight(cell0, layer0)) || !hasSurface(surfaceHeight(cell1, layer1))) return true;
    return surfaceJoins(cell0, layer0, cell1, layer1);
}

bool KRWalkableSurfaceSnapshot::surfaceJoins(std::int32_t cell0, int layer0, std::int32_t cell1, int layer1) const
{
    const auto valid = [&](std::int32_t cell, int layer) {
        return cell >= 0 && cell < cellCount() && layer >= 1 && layer <= 3 && hasSurface(surfaceHeight(cell, layer));
    };
    const float h0 = valid(cell0, layer0) ? surfaceHeight(cell0, layer0) : kNoSurface;
    const float h1 = valid(cell1, layer1) ? surfaceHeight(cell1, layer1) : kNoSurface;
    if (h1 - h0 <= kJoinStep) return true;
    if (layer1Ids.size() != std::size_t(cellCount())) return true;
    const std::uint32_t i0 = valid(cell0, layer0) ? surfaceId(cell0, layer0) : 0;
    if (!valid(cell1, layer1)) return i0 == 0 || i0 == kInferredSurface;
    const std::uint32_t i1 = surfaceId(cell1, layer1);
    return i0 == kInferredSurface || i1 == kInferredSurface || i0 == i1;
}

std::int32_t KRWalkableSurfaceSnapshot::trailStepLayer(float x0, float z0, int layer0, float x1, float z1,
                                                       float y1) const
{
    const std::int32_t from = cellIndexAt(x0, z0), to = cellIndexAt(x1, z1);
    if (layer0 < 0 || from < 0) return -1;
    if (!trailMarked(from, layer0) || to < 0) return -1;
    int pick = 0;
    float best = std::numeric_limits<float>::infinity();
    for (int layer = 1; layer <= 3; ++layer) {
        const float h = surfaceHeight(to, layer);
        if (!hasSurface(h) || !trailMarked(to, layer)) continue;
        if (pick == 0 || std::abs(h - y1) < best) {
            best = std::abs(h - y1);
            pick = layer;
        }
    }
    if (pick > 0) return pick;
    return trailMarked(to, 0) ? 0 : -1;
}

int KRWalkableSurfaceSnapshot::addFloor(std::int32_t cell, float value, std::uint32_t id)
{
    if (cell < 0 || cell >= cellCount()) return 1;
    std::vector<std::pair<float, std::uint32_t>> stack;
    for (int layer = 1; layer <= 3; ++layer) {
        const float h = surfaceHeight(cell, layer);
        if (hasSurface(h)) stack.emplace_back(h, surfaceId(cell, layer));
    }
    if (stack.size() == 3) {
        const std::size_t lower = std::abs(stack[1].first - value) < std::abs(stack[0].first - value) ? 1 : 0;
        const bool topNearer = std::abs(stack[2].first - value) < std::abs(stack[lower].first - value);
        stack.erase(stack.begin() + std::ptrdiff_t(topNearer ? 2 : lower));
    }
    const auto at = std::upper_bound(stack.begin(), stack.end(), value,
                                     [](float v, const std::pair<float, std::uint32_t>& s) { return v < s.first; });
    const int position = int(at - stack.begin());
    stack.insert(at, {value, id});
    const std::size_t n = std::size_t(cellCount());
    if (upperLayerHeights.size() != 2 * n) upperLayerHeights.assign(2 * n, kNoSurface);
    if (upperLayerIds.size() != 2 * n) upperLayerIds.assign(2 * n, 0);
    for (int layer = 1; layer <= 3; ++layer) {
        const bool filled = std::size_t(layer) <= stack.size();
        setSurface(cell, layer, filled ? stack[std::size_t(layer - 1)].first : kNoSurface,
                   filled ? stack[std::size_t(layer - 1)].second : 0);
    }
    return position + 1;
}

void KRWalkableSurfaceSnapshot::markTrail(std::int32_t cell, int layer)
{
    const std::size_t n = std::size_t(cellCount());
    if (cell < 0 || std::size_t(cell) >= n || layer < 0 || layer > 3) return;
    const std::size_t at = std::size_t(cell);
    if (layer == 0) {
        if (groundTrail.size() == n) groundTrail[at] = 1;
    } else if (layer == 1) {
        if (layer1Trail.size() == n) layer1Trail[at] = 1;
    } else {
        if (upperLayerTrail.size() != 2 * n) upperLayerTrail.resize(2 * n, 0);
        upperLayerTrail[2 * at + std::size_t(layer - 2)] = 1;
    }
}

bool KRWalkableSurfaceSnapshot::nextStep(std::int32_t cell, int layer, int mode, RouteStep& step, int clearance) const
{
    const std::vector<std::uint8_t>& field = flow(clearance, mode, layer);
    if (cell < 0 || cell >= cellCount() || field.size() != std::size_t(cellCount())) return false;
    const std::uint8_t entry = field[std::size_t(cell)];
    if (entry == kUnrouted) return false;
    step.stride = entry / 64 + 1;
    step.direction = entry & 7;
    step.leap = (entry & 32) != 0;
    step.layer = (entry >> 3) & 3;
    step.onSurface = step.layer != 0;
    if (entry < 192) {
        const int column = cell % width + step.stride * kDx[std::size_t(step.direction)];
        const int row = cell / width + step.stride * kDz[std::size_t(step.direction)];
        if (column < 0 || row < 0 || column >= width || row >= height) return false;
        step.cell = row * width + column;
        return true;
    }
    const std::size_t slot = 4 * std::size_t(cell) + std::size_t(clampSelector(layer, 3));
    if (slot >= trailJumpIndex.size()) return false;
    const std::int32_t jump = trailJumpIndex[slot];
    if (jump < 0 || std::size_t(jump) >= trailJumps.size()) return false;
    const TrailJump& taken = trailJumps[std::size_t(jump)];
    step.cell = taken.toCell;
    step.layer = taken.toLayer;
    step.onSurface = taken.toLayer > 0;
    return taken.toCell >= 0;
}

std::int32_t KRWalkableSurfaceSnapshot::nearestRoutedCell(float x, float z, int layer, int radius, int mode,
                                                          int clearance) const
{
    layer = clampSelector(layer, 3);
    const std::int32_t start = cellIndexAt(x, z);
    const std::vector<std::uint8_t>& field = flow(clearance, mode, layer);
    if (start < 0 || field.size() != std::size_t(cellCount())) return -1;
    if (field[std::size_t(start)] != kUnrouted || (start == goalCell && layer == goalLayer)) return -1;
    const int column = start % width, row = start / width;
    struct Best {
        std::int32_t cell = -1;
        int score = std::numeric_limits<int>::max();
        void offer(std::int32_t candidate, int value)
        {
            if (value < score) {
                score = value;
                cell = candidate;
            }
        }
    } any, onTrail, level;
    const bool steepSized = steep.size() == std::size_t(cellCount());
    for (int r = std::max(0, row - radius); r <= std::min(height - 1, row + radius); ++r) {
        for (int c = std::max(0, column - radius); c <= std::min(width - 1, column + radius); ++c) {
            const std::int32_t cell = r * width + c;
            if (cell == start) continue;
            if (field[std::size_t(cell)] == kUnrouted && !(cell == goalCell && layer == goalLayer)) continue;
            const int score = (r - row) * (r - row) + (c - column) * (c - column);
            any.offer(cell, score);
            if (trailMarked(cell, layer)) onTrail.offer(cell, score);
            if (layer > 0 || !steepSized || steep[std::size_t(cell)] == 0) level.offer(cell, score);
        }
    }
    if (onTrail.cell >= 0) return onTrail.cell;
    return level.cell >= 0 ? level.cell : any.cell;
}

std::int32_t KRWalkableSurfaceSnapshot::nearestReachableRoutedCell(float x, float z, int mode, int clearance) const
{
    const std::int32_t start = cellIndexAt(x, z);
    const std::size_t n = std::size_t(cellCount());
    const std::vector<std::uint8_t>& field = flow(clearance, mode, 0);
    if (start < 0 || terrainHeights.size() != n || field.size() != n) return -1;
    std::vector<float> distance(n, std::numeric_limits<float>::max());
    using Entry = std::pair<float, std::int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    distance[std::size_t(start)] = 0.0f;
    queue.emplace(0.0f, start);
    static constexpr std::array<std::array<int, 2>, 8> kOrder{
        {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
    const bool steepSized = steep.size() == n;
    while (!queue.empty()) {
        const auto [d, cell] = queue.top();
        queue.pop();
        if (d > distance[std::size_t(cell)]) continue;
        if (cell != start && field[std::size_t(cell)] != kUnrouted && (!steepSized || steep[std::size_t(cell)] == 0))
            return cell;
        const int column = cell % width, row = cell / width;
        for (const auto& [dc, dr] : kOrder) {
            const int c = column + dc, r = row + dr;
            if (c < 0 || r < 0 || c >= width || r >= height) continue;
            const bool diagonal = dc != 0 && dr != 0;
            const float length = diagonal ? cellSize * 1.4142135f : cellSize;
            const std::int32_t next = r * width + c;
            if (terrainHeights[std::size_t(next)] - terrainHeights[std::size_t(cell)] > 0.7f * length) continue;
            if (d + length < distance[std::size_t(next)]) {
                distance[std::size_t(next)] = d + length;
                queue.emplace(d + length, next);
            }
        }
    }
    return -1;
}

bool KRWalkableSurfaceSnapshot::nearestRoutedDirection(float x, float z, int layer, int radius, glm::vec2& direction,
                                                       int mode, int clearance) const
{
    const std::int32_t cell = nearestRoutedCell(x, z, layer, radius, mode, clearance);
    if (cell < 0) return false;
    const glm::vec2 toward = cellCentre(cell) - glm::vec2(x, z);
    const float length = std::hypot(toward.x, toward.y);
    if (length < 0.5f) return false;
    direction = toward / length;
    return true;
}

bool KRWalkableSurfaceSnapshot::routeDirection(float x, float z, int layer, glm::vec2& direction, int lookAhead,
                                               int mode, int clearance, std::int32_t* cellOut) const
{
    layer = clampSelector(layer, 3);
    const std::int32_t start = cellIndexAt(x, z);
    if (start < 0 || (start == goalCell && layer == goalLayer)) return false;
    const std::vector<std::uint8_t>& field = flow(clearance, mode, layer);
    if (field.size() != std::size_t(cellCount()) || field[std::size_t(start)] == kUnrouted) return false;
    glm::vec2 aim = cellCentre(start);
    std::int32_t current = start, reached = start;
    int currentLayer = layer, reference = -1;
    for (int k = 0; k < std::max(lookAhead, 1); ++k) {
        RouteStep step;
        if (!nextStep(current, currentLayer, mode, step, clearance)) break;
        if (k == 0) {
            reference = step.direction;
        } else if (turnDifference(step.direction, reference) > 1) {
            const bool beside = std::abs(step.cell % width - start % width) <= 1 &&
                                std::abs(step.cell / width - start / width) <= 1;
            if (!step.leap && step.layer == currentLayer && beside) {
                aim = cellCentre(step.cell);
                reached = step.cell;
            }
            break;
        }
        const bool layerChange = step.layer != currentLayer;
        current = step.cell;
        currentLayer = step.layer;
        aim = cellCentre(current);
        reached = current;
        if (step.leap || layerChange || (current == goalCell && currentLayer == goalLayer)) break;
    }
    const glm::vec2 toward = aim - glm::vec2(x, z);
    const float length = std::hypot(toward.x, toward.y);
    if (length < 0.5f) return false;
    direction = toward / length;
    if (cellOut) *cellOut = reached;
    return true;
}
