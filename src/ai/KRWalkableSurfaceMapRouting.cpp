// Routing a probed snapshot toward a goal: the surfaces are cleaned, their edge distances measured,
// and a search from the goal backwards over (cell, layer) nodes writes the first step of every node
// for three route modes and three clearance classes. Runs on the routing thread on a snapshot that
// nobody else holds.
#include "ai/KRWalkableSurfaceMap.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace {

using Grid = KRWalkableSurfaceSnapshot;

constexpr float kGoalReach = 10.0f;
constexpr float kCliffRise = 12.0f;
constexpr float kLowSurface = 3.0f;
constexpr float kFillReach = 2.0f;
constexpr float kConnectedDrop = 10.0f;
constexpr float kTerrainNear = 5.0f;
constexpr float kSpikeDrop = 2.0f;
constexpr float kClearanceReach = 10.0f;
constexpr std::uint8_t kClearanceCap = 254;
constexpr float kMostDrop = 24.0f;
constexpr float kMostStepUp = 5.0f;
constexpr float kMostTrailJump = 64.0f;
constexpr float kFar = std::numeric_limits<float>::max();

bool exists(float height)
{
    return height > Grid::kNoSurface * 0.5f;
}

// Working arrays of one routing.
struct RouteWork {
    std::vector<std::uint8_t> cliff;                 // per cell
    std::vector<std::uint8_t> edge;                  // per node
    std::vector<std::vector<std::int32_t>> arrivals; // per node: trail jumps landing there
    std::vector<float> walk;                         // per node: the walking distances of the class
};

class FlowRouter {
public:
    FlowRouter(Grid& grid) : g_(grid), n_(std::size_t(grid.cellCount())) {}

    void run(std::int32_t goalCell, std::int32_t goalLayer);

private:
    bool inside(int column, int row) const { return column >= 0 && row >= 0 && column < g_.width && row < g_.height; }
    bool idsAvailable() const { return g_.layer1Ids.size() == n_; }
    bool isGoal(std::int32_t cell, int layer) const { return cell == g_.goalCell && layer == g_.goalLayer; }
    template <typename Visit> void forNeighbours(std::int32_t cell, Visit visit) const;

    void reset();
    void markCliffs();
    void pruneLowSurfaces();
    void removeLayer1(std::int32_t cell);
    void fillHoles();
    void trimSpecksAndSpikes();
    void judge(std::int32_t cell, int layer, float height);
    void measureClearance();
    void listArrivals();
    void search(int clearance, int mode);
    float stepCost(std::int32_t a, int fromLayer, std::int32_t b, int toLayer, float k) const;
    float leapCost(std::int32_t from, int fromLayer, std::int32_t to, int toLayer, int stride, std::size_t direction) const;
    std::int32_t countRoutedGround(int clearance, int mode) const;

    Grid& g_;
    std::size_t n_;
    RouteWork work_;
};

template <typename Visit> void FlowRouter::forNeighbours(std::int32_t cell, Visit visit) const
{
    const int column = cell % g_.width, row = cell / g_.width;
    for (std::size_t d = 0; d < 8; ++d) {
        const int c = column + Grid::kDx[d], r = row + Grid::kDz[d];
        visit(inside(c, r) ? r * g_.width + c : -1);
    }
}

void FlowRouter::reset()
{
    for (auto& modes : g_.flows)
        for (auto& layers : modes)
            for (auto& field : layers) field.assign(n_, Grid::kUnrouted);
    g_.layer1Clearance.assign(n_, 0);
    g_.upperLayerClearance.assign(2 * n_, 0);
    for (auto& counts : g_.routedCounts) counts.fill(0);
}

void FlowRouter::run(std::int32_t goalCell, std::int32_t goalLayer)
{
    reset();
    g_.goalCell = goalCell;
    g_.goalLayer = std::clamp(goalLayer, 0, 3);
    g_.goalOnSurface = g_.goalLayer != 0;
    if (goalCell < 0 || std::size_t(goalCell) >= n_ || g_.terrainHeights.size() != n_ || g_.wadeable.size() != n_)
        return;
    if (g_.groundTrail.size() != n_) g_.groundTrail.assign(n_, 0);
    if (g_.layer1Trail.size() != n_) g_.layer1Trail.assign(n_, 0);
    if (g_.trailRise.size() != n_) g_.trailRise.assign(n_, 0.0f);
    if (g_.trailJumpIndex.size() != 4 * n_) g_.trailJumpIndex.assign(4 * n_, -1);
    markCliffs();
    pruneLowSurfaces();
    fillHoles();
    trimSpecksAndSpikes();
    measureClearance();
    listArrivals();
    for (int v = 0; v < Grid::kClasses; ++v) {
        const bool routed = v == 0 || g_.goalLayer == 0 || g_.clearanceOf(g_.goalCell, g_.goalLayer) >= v;
        if (!routed) continue;
        search(v, 0);
        search(v, 1);
        if (v == 0) {
            search(v, 2);
        } else {
            for (int layer = 0; layer < Grid::kLayers; ++layer) g_.flow(v, 2, layer) = g_.flow(v, 1, layer);
            g_.routedCounts[2][std::size_t(v)] = g_.routedCounts[1][std::size_t(v)];
        }
    }
}

void FlowRouter::markCliffs()
{
    work_.cliff.assign(n_, 0);
    for (std::int32_t cell = 0; cell < std::int32_t(n_); ++cell) {
        const float own = g_.terrainHeights[std::size_t(cell)];
        forNeighbours(cell, [&](std::int32_t near) {
            if (near >= 0 && std::abs(g_.terrainHeights[std::size_t(near)] - own) > kCliffRise)
                work_.cliff[std::size_t(cell)] = 1;
        });
    }
}

void FlowRouter::removeLayer1(std::int32_t cell)
{
    g_.setSurface(cell, 1, g_.surfaceHeight(cell, 2), g_.surfaceId(cell, 2));
    if (g_.upperLayerHeights.size() != 2 * n_) return;
    g_.setSurface(cell, 2, g_.surfaceHeight(cell, 3), g_.surfaceId(cell, 3));
    g_.setSurface(cell, 3, Grid::kNoSurface, 0);
}

void FlowRouter::pruneLowSurfaces()
{
    if (g_.layer1Heights.size() != n_) return;
    const std::vector<float> before = g_.layer1Heights;
    const std::vector<std::uint32_t> ids = g_.layer1Ids;
    const bool withIds = ids.size() == n_;
    for (std::int32_t cell = 0; cell < std::int32_t(n_); ++cell) {
        const std::size_t at = std::size_t(cell);
        if (!exists(before[at]) || before[at] - g_.terrainHeights[at] >= kLowSurface || !g_.wadeable[at]) continue;
        bool raised = false;
        forNeighbours(cell, [&](std::int32_t near) {
            if (near < 0) return;
            const std::size_t nb = std::size_t(near);
            if (withIds && ids[nb] != ids[at]) return;
            if (exists(before[nb]) && before[nb] - g_.terrainHeights[nb] >= kLowSurface) raised = true;
        });
        if (!raised && !g_.trailMarked(cell, 1) && !isGoal(cell, 1)) removeLayer1(cell);
    }
}

void FlowRouter::fillHoles()
{
    for (int layer = 1; layer <= 3; ++layer) {
        for (std::int32_t cell = 0; cell < std::int32_t(n_); ++cell) {
            if (exists(g_.surfaceHeight(cell, layer))) continue;
            const int column = cell % g_.width, row = cell / g_.width;
            for (std::size_t d = 0; d < 4; ++d) {
                const int ca = column + Grid::kDx[d], ra = row + Grid::kDz[d];
                const int cb = column - Grid::kDx[d], rb = row - Grid::kDz[d];
                if (!inside(ca, ra) || !inside(cb, rb)) continue;
                const std::int32_t a = ra * g_.width + ca, b = rb * g_.width + cb;
                const float ha = g_.surfaceHeight(a, layer), hb = g_.surfaceHeight(b, layer);
                if (!exists(ha) || !exists(hb) || std::abs(ha - hb) > kFillReach) continue;
                if (idsAvailable() && g_.surfaceId(a, layer) != g_.surfaceId(b, layer)) continue;
                const float mean = 0.5f * (ha + hb);
                if (g_.nearestLayer(cell, mean, kFillReach) == 0) g_.setSurface(cell, layer, mean, g_.surfaceId(a, layer));
                break;
            }
        }
    }
}

void FlowRouter::trimSpecksAndSpikes()
{
    work_.edge.assign(4 * n_, 0);
    for (int layer = 1; layer <= 3; ++layer) {
        std::vector<float> before(n_);
        for (std::int32_t cell = 0; cell < std::int32_t(n_); ++cell) before[std::size_t(cell)] = g_.surfaceHeight(cell, layer);
        for (std::int32_t cell = 0; cell < std::int32_t(n_); ++cell) {
            if (exists(before[std::size_t(cell)])) judge(cell, layer, before[std::size_t(cell)]);
        }
    }
}

void FlowRouter::judge(std::int32_t cell, int layer, float h)
{
    int connected = 0;
    bool unconnected = false, terrainNear = false, allBelow = true;
    forNeighbours(cell, [&](std::int32_t near) {
        if (near < 0) return;
        if (std::abs(g_.terrainHeights[std::size_t(near)] - h) <= kTerrainNear) terrainNear = true;
        const int nearLayer = g_.nearestLayer(near, h, std::numeric_limits<float>::infinity());
        const float nearHeight = nearLayer > 0 ? g_.surfaceHeight(near, nearLayer) : Grid::kNoSurface;
        if (!exists(nearHeight) || nearHeight < h - kConnectedDrop) {
            unconnected = true;
            return;
        }
        ++connected;
        if (!(h - nearHeight > kSpikeDrop)) allBelow = false;
    });
    const bool kept = g_.trailMarked(cell, layer) || isGoal(cell, layer);
    if (connected == 0) {
        if (!kept) g_.setSurface(cell, layer, Grid::kNoSurface, 0);
        return;
    }
    if (!terrainNear && allBelow && !kept) {
        const std::uint32_t id = g_.surfaceId(cell, layer);
        float lowered = Grid::kNoSurface;
        forNeighbours(cell, [&](std::int32_t near) {
            if (near < 0) return;
            int pick = 0;
            float best = kConnectedDrop;
            for (int other = 1; other <= 3; ++other) {
                const float oh = g_.surfaceHeight(near, other);
                if (!exists(oh) || (idsAvailable() && g_.surfaceId(near, other) != id)) continue;
                if (std::abs(oh - h) <= best) {
                    best = std::abs(oh - h);
                    pick = other;
                }
            }
            if (pick > 0) lowered = std::max(lowered, g_.surfaceHeight(near, pick));
        });
        g_.setSurface(cell, layer, lowered, exists(lowered) ? id : 0);
        if (!exists(lowered)) return;
    }
    if (unconnected) work_.edge[4 * std::size_t(cell) + std::size_t(layer)] = 1;
}

void FlowRouter::measureClearance()
{
    for (int layer = 1; layer <= 3; ++layer) {
        std::vector<int> distance(n_, -1);
        std::queue<std::int32_t> open;
        for (std::int32_t cell = 0; cell < std::int32_t(n_); ++cell) {
            const float h = g_.surfaceHeight(cell, layer);
            if (!exists(h)) continue;
            bool border = false;
            forNeighbours(cell, [&](std::int32_t near) {
                if (near < 0 || g_.nearestLayer(near, h, kClearanceReach) == 0) border = true;
            });
            if (border) {
                distance[std::size_t(cell)] = 0;
                open.push(cell);
            }
        }
        while (!open.empty()) {
            const std::int32_t cell = open.front();
            open.pop();
            forNeighbours(cell, [&](std::int32_t near) {
                if (near < 0 || distance[std::size_t(near)] >= 0 || !exists(g_.surfaceHeight(near, layer))) return;
                distance[std::size_t(near)] = std::min(distance[std::size_t(cell)] + 1, int(kClearanceCap));
                open.push(near);
            });
        }
        for (std::size_t cell = 0; cell < n_; ++cell) {
            const std::uint8_t value = std::uint8_t(std::max(distance[cell], 0));
            if (layer == 1) g_.layer1Clearance[cell] = value;
            else g_.upperLayerClearance[2 * cell + std::size_t(layer - 2)] = value;
        }
    }
}

void FlowRouter::listArrivals()
{
    work_.arrivals.assign(4 * n_, {});
    for (std::size_t j = 0; j < g_.trailJumps.size(); ++j) {
        const Grid::TrailJump& jump = g_.trailJumps[j];
        if (jump.fromCell < 0 || std::size_t(jump.fromCell) >= n_ || jump.toCell < 0 || std::size_t(jump.toCell) >= n_)
            continue;
        if (jump.toLayer < 0 || jump.toLayer > 3 || jump.fromLayer < 0 || jump.fromLayer > 3) continue;
        work_.arrivals[4 * std::size_t(jump.toCell) + std::size_t(jump.toLayer)].push_back(std::int32_t(j));
    }
}

float FlowRouter::stepCost(std::int32_t a, int fromLayer, std::int32_t b, int toLayer, float k) const
{
    if ((fromLayer == 0 && !g_.wadeable[std::size_t(a)]) || (toLayer == 0 && !g_.wadeable[std::size_t(b)])) return 0.0f;
    const float e = g_.nodeHeight(a, fromLayer);
    if (g_.trailMarked(a, fromLayer) && g_.trailMarked(b, toLayer)) {
        const float rise = g_.trailRise[std::size_t(b)];
        if (rise > kMostDrop) return 0.0f;
        const float target = g_.nodeHeight(b, toLayer);
        if (!exists(target)) return 0.0f;
        const float climb = target - e;
        return climb >= -kMostDrop && climb <= std::max(rise, Grid::kFlowTrailStep) ? 0.5f * k : 0.0f;
    }
    float f = Grid::kNoSurface;
    if (toLayer == 0) {
        for (int layer = 1; layer <= 3; ++layer) {
            const float h = g_.surfaceHeight(b, layer);
            if (exists(h) && (!exists(f) || h < f)) f = h;
        }
    } else {
        f = g_.surfaceHeight(b, toLayer);
    }
    const float t = g_.terrainHeights[std::size_t(b)];
    const bool lands = exists(f) && f >= t - 1.0f && f - e <= kMostStepUp;
    if (fromLayer > 0 || lands) {
        if (lands) {
            if (toLayer == 0) return 0.0f;
            const float level = std::max(f, t);
            const bool joins = fromLayer == 0 || g_.surfaceJoins(a, fromLayer, b, toLayer);
            if (!joins || e - level > kMostDrop) return 0.0f;
            return (std::abs(level - e) * 3.0f / g_.cellSize + 1.0f) * k;
        }
        if (toLayer != 0 || t - e > kMostStepUp || e - t > kMostDrop) return 0.0f;
    }
    if (toLayer != 0) return 0.0f;
    const float d = std::abs(t - e);
    if (fromLayer == 0 && d > 0.7f * k * g_.cellSize) return 0.0f;
    const float cost = (d * 3.0f / g_.cellSize + 1.0f) * k;
    const bool steep = g_.steep.size() == n_ && g_.steep[std::size_t(b)] != 0;
    return steep ? cost * 50.0f : cost;
}

float FlowRouter::leapCost(std::int32_t from, int fromLayer, std::int32_t to, int toLayer, int stride,
                           std::size_t direction) const
{
    if (fromLayer == 0 && !g_.wadeable[std::size_t(from)]) return 0.0f;
    const float landing = g_.surfaceHeight(to, toLayer);
    if (!exists(landing)) return 0.0f;
    if (fromLayer >= 1 && stride == 1) return 0.0f;
    if (fromLayer >= 1 && g_.surfaceId(from, fromLayer) == g_.surfaceId(to, toLayer)) return 0.0f;
    if (std::abs(g_.nodeHeight(from, fromLayer) - landing) > kMostDrop) return 0.0f;
    return 1.0f + 1.5f * float(stride * stride) * Grid::kLen[direction];
}

std::int32_t FlowRouter::countRoutedGround(int clearance, int mode) const
{
    const std::vector<std::uint8_t>& ground = g_.flow(clearance, mode, 0);
    return std::int32_t(std::count_if(ground.begin(), ground.end(), [](std::uint8_t e) { return e != Grid::kUnrouted; }));
}

std::uint8_t encodeStep(std::size_t direction, int layer, bool leap, int stride)
{
    const unsigned packed = (unsigned(leap) * 32u | unsigned(layer) * 8u | unsigned(direction)) ^ 0xC4u;
    return std::uint8_t((packed + 64u * unsigned(stride)) & 0xFFu);
}

void FlowRouter::search(int v, int mode)
{
    std::vector<float> distance(4 * n_, kFar);
    using Entry = std::pair<float, std::int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const std::int32_t goal = 4 * g_.goalCell + g_.goalLayer;
    distance[std::size_t(goal)] = 0.0f;
    open.emplace(0.0f, goal);
    const int strides = mode == 0 ? 1 : 3;
    const bool clearanceSized = g_.layer1Clearance.size() == n_;
    while (!open.empty()) {
        const auto [D, node] = open.top();
        open.pop();
        if (D > distance[std::size_t(node)]) continue;
        const std::int32_t c = node / 4;
        const int L = node % 4;
        const int column = c % g_.width, row = c / g_.width;
        for (int s = 1; s <= strides; ++s) {
            for (std::size_t i = 0; i < 8; ++i) {
                const int fc = column + s * Grid::kDx[i], fr = row + s * Grid::kDz[i];
                if (!inside(fc, fr)) continue;
                const std::int32_t F = fr * g_.width + fc;
                for (int j = 0; j < Grid::kLayers; ++j) {
                    if (j >= 1) {
                        if (!exists(g_.surfaceHeight(F, j))) continue;
                        if (clearanceSized ? g_.clearanceOf(F, j) < v : v > 0) continue;
                    }
                    const std::size_t from = 4 * std::size_t(F) + std::size_t(j);
                    float H = 0.0f;
                    if (s == 1) {
                        H = stepCost(F, j, c, L, Grid::kLen[i]);
                        if (H > 0.0f && j == 0 && work_.cliff[std::size_t(F)]) H += 3.0f;
                        if (H > 0.0f && j >= 1 && work_.edge[from]) H += 1.5f;
                    }
                    bool leap = false;
                    if (mode >= 1 && H <= 0.0f && L > 0 && work_.walk[from] == kFar) {
                        H = leapCost(F, j, c, L, s, i);
                        leap = H > 0.0f;
                    }
                    if (H <= 0.0f || !(D + H < distance[from])) continue;
                    distance[from] = D + H;
                    open.emplace(D + H, std::int32_t(from));
                    g_.flow(v, mode, j)[std::size_t(F)] = encodeStep(i, L, leap, s);
                }
            }
        }
        if (mode != 2) continue;
        for (const std::int32_t j : work_.arrivals[std::size_t(node)]) {
            const Grid::TrailJump& jump = g_.trailJumps[std::size_t(j)];
            if (jump.rise > kMostTrailJump) continue;
            const float dc = float(jump.fromCell % g_.width - column), dr = float(jump.fromCell / g_.width - row);
            const float cost = D + jump.rise / g_.cellSize + 1.0f + 1.5f * std::sqrt(dc * dc + dr * dr);
            const std::size_t from = 4 * std::size_t(jump.fromCell) + std::size_t(jump.fromLayer);
            if (!(cost < distance[from])) continue;
            distance[from] = cost;
            open.emplace(cost, std::int32_t(from));
            g_.flow(v, 2, jump.fromLayer)[std::size_t(jump.fromCell)] = std::uint8_t(224 + 8 * L);
        }
    }
    if (mode == 0) work_.walk = distance;
    g_.routedCounts[std::size_t(mode)][std::size_t(v)] = countRoutedGround(v, mode);
}

} // namespace

std::int32_t KRWalkableSurfaceMap::route(Snapshot& snapshot, const glm::vec3& goal, bool goalOnSurface,
                                         const std::vector<TrailSample>& trail)
{
    paintTrail(snapshot, trail);
    const std::int32_t cell = snapshot.cellIndexAt(goal.x, goal.z);
    int layer = 0;
    if (cell >= 0 && goalOnSurface) {
        layer = snapshot.nearestLayer(cell, goal.y, kGoalReach);
        if (layer == 0) layer = snapshot.addFloor(cell, goal.y, Snapshot::kInferredSurface);
        snapshot.markTrail(cell, layer);
    }
    computeFlow(snapshot, cell, layer);
    return layer;
}

void KRWalkableSurfaceMap::computeFlow(Snapshot& snapshot, std::int32_t goalCell, std::int32_t goalLayer)
{
    FlowRouter(snapshot).run(goalCell, goalLayer);
}
