// Probing the world into a snapshot under construction, and the hunter's footfall trail with its
// painting into a snapshot before routing.
#include "ai/KRWalkableSurfaceMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "legacy/assets/V2MapFile.h"
#include "physics/KRPhysicsWorld.h"

namespace {

constexpr float kSweepHeight = 480.0f;
constexpr float kSweepBelowTerrain = 2.0f;
constexpr float kSweepRadius = 3.0f;
constexpr float kRefineRadius = 1.0f;
constexpr float kRefineStart = 2.5f;
constexpr float kRefineDepth = 10.0f;
constexpr float kNextSweepBelow = 6.5f;
constexpr float kStandableNormal = 0.35f;
constexpr float kLeastFloorAboveTerrain = 0.5f;
constexpr int kMostSweeps = 12;
constexpr int kMostFloors = 3;
constexpr float kSteepDegrees = 50.0f;
constexpr float kSteepRise = 1.1917536f;   // tan(50°)
constexpr float kWadeableDepth = 8.0f;
constexpr float kTrailSpacing = 4.0f;
constexpr float kPaintReach = 5.0f;
constexpr float kClimbRise = 24.0f;

} // namespace

void KRWalkableSurfaceMap::probeCells(std::size_t budget)
{
    if (!building_) return;
    const std::size_t n = std::size_t(building_->cellCount());
    for (std::size_t done = 0; done < budget && probeCursor_ < n; ++done) probeCell(probeCursor_++);
}

void KRWalkableSurfaceMap::probeCell(std::size_t index)
{
    Snapshot& snapshot = *building_;
    const V2MapFile& map = *dependencies_.map;
    const int column = int(index % std::size_t(snapshot.width)), row = int(index / std::size_t(snapshot.width));
    const glm::vec3 at{snapshot.originX + float(column) * snapshot.cellSize, 0.0f,
                       snapshot.originZ + float(row) * snapshot.cellSize};
    const float terrain = map.getHeightAtWorldPosition(at);
    snapshot.terrainHeights[index] = terrain;
    if (map.getSlopeAngleAtWorldPosition(at) > kSteepDegrees) snapshot.steep[index] = 1;
    const glm::ivec2 tile = V2MapFile::getWorldTilePosition(at);
    if (tile.x < 0 || tile.y < 0 || tile.x >= map.getWidth() || tile.y >= map.getHeight()) {
        snapshot.wadeable[index] = 0;
    } else if (map.hasWaterAt(tile.x, tile.y)) {
        snapshot.wadeable[index] = map.getWaterDepth(tile.x, tile.y, dependencies_.resources) <= kWadeableDepth ? 1 : 0;
    }
    const float bottom = terrain - kSweepBelowTerrain;
    float start = terrain + kSweepHeight;
    int floors = 0;
    for (int pass = 0; pass < kMostSweeps && start > bottom && floors < kMostFloors; ++pass) {
        float hitY = 0.0f;
        glm::vec3 normal{0.0f};
        std::uintptr_t body = 0;
        if (!dependencies_.physics->sweepForFloor(at, start, bottom, kSweepRadius, hitY, normal, &body)) break;
        ++sweepHits_;
        if (s_debug) {
            std::cout << "[WalkableSurfaces]   cell " << column << "," << row << " at (" << at.x << ", " << at.z
                      << ") terrain " << terrain << " pass " << pass << " hit y=" << hitY << " n=(" << normal.x
                      << ", " << normal.y << ", " << normal.z << ")\n";
        }
        start = hitY - kNextSweepBelow;
        if (normal.y < kStandableNormal) continue;
        float refinedY = 0.0f;
        glm::vec3 refinedNormal{0.0f};
        std::uintptr_t refinedBody = 0;
        if (dependencies_.physics->sweepForFloor(at, hitY - kRefineStart, std::max(bottom, hitY - kRefineDepth),
                                                 kRefineRadius, refinedY, refinedNormal, &refinedBody) &&
            refinedNormal.y >= kStandableNormal) {
            ++sweepHits_;
            hitY = refinedY;
            body = refinedBody;
            start = refinedY - kNextSweepBelow;
        }
        if (hitY >= terrain + kLeastFloorAboveTerrain) {
            addSweptFloor(index, hitY, body);
            ++floors;
        }
    }
}

void KRWalkableSurfaceMap::addSweptFloor(std::size_t index, float height, std::uintptr_t body)
{
    const auto known = surfaceIds_.try_emplace(body, std::int32_t(surfaceIds_.size() + 1)).first;
    building_->addFloor(std::int32_t(index), height, std::uint32_t(known->second));
    ++floorsAdded_;
}

void KRWalkableSurfaceMap::markSteepSteps(Snapshot& snapshot)
{
    const std::size_t n = std::size_t(snapshot.cellCount());
    if (snapshot.terrainHeights.size() != n || snapshot.steep.size() != n) return;
    std::vector<std::uint8_t> steep = snapshot.steep;
    for (int row = 0; row < snapshot.height; ++row) {
        for (int column = 0; column < snapshot.width; ++column) {
            const std::size_t cell = std::size_t(row * snapshot.width + column);
            if (steep[cell]) continue;
            for (std::size_t d = 0; d < 8 && !steep[cell]; ++d) {
                const int c = column + Snapshot::kDx[d], r = row + Snapshot::kDz[d];
                if (c < 0 || r < 0 || c >= snapshot.width || r >= snapshot.height) continue;
                const float limit = kSteepRise * snapshot.cellSize * (d % 2 ? 1.4142135f : 1.0f);
                const float rise = std::abs(snapshot.terrainHeights[std::size_t(r * snapshot.width + c)] -
                                            snapshot.terrainHeights[cell]);
                if (rise > limit) steep[cell] = 1;
            }
        }
    }
    snapshot.steep = std::move(steep);
}

void KRWalkableSurfaceMap::recordTrail(const glm::vec3& position, bool onSurface, bool jumping)
{
    if (!trail_.empty()) {
        const TrailSample& last = trail_.back();
        if (last.onSurface == onSurface && last.jumping == jumping &&
            std::hypot(position.x - last.x, position.z - last.z) < kTrailSpacing)
            return;
    }
    if (trail_.size() >= kTrailLimit) trail_.erase(trail_.begin(), trail_.begin() + std::ptrdiff_t(kTrailDrop));
    trail_.push_back({position.x, position.z, position.y, onSurface, jumping});
}

void KRWalkableSurfaceMap::seedTrail(std::vector<TrailSample> samples)
{
    trail_ = std::move(samples);
    if (trail_.size() > kTrailLimit) trail_.erase(trail_.begin(), trail_.end() - std::ptrdiff_t(kTrailLimit));
}

std::vector<KRWalkableSurfaceMap::TrailSample> KRWalkableSurfaceMap::parseTrailSeed(const char* value)
{
    std::vector<TrailSample> samples;
    if (!value) return samples;
    const std::string text(value);
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find(';', begin), text.size());
        const std::string entry = text.substr(begin, end - begin);
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int onSurface = 0, jumping = 0;
        if (std::sscanf(entry.c_str(), "%f,%f,%f,%d,%d", &x, &y, &z, &onSurface, &jumping) == 5)
            samples.push_back({x, z, y, onSurface != 0, jumping != 0});
        begin = end + 1;
    }
    return samples;
}

namespace {

using SurfaceSnapshot = KRWalkableSurfaceSnapshot;
using Footfall = KRWalkableSurfaceMap::TrailSample;

// Marks the footfall's cell and layer (adding an inferred surface where the hunter stood on one
// that probing missed) and returns the layer; -1 off the grid.
int paintFootfall(SurfaceSnapshot& snapshot, float x, float z, float y, bool onSurface, float rise)
{
    const std::int32_t cell = snapshot.cellIndexAt(x, z);
    if (cell < 0) return -1;
    int layer = 0;
    if (onSurface) {
        layer = snapshot.nearestLayer(cell, y, kPaintReach);
        if (layer == 0) layer = snapshot.addFloor(cell, y, SurfaceSnapshot::kInferredSurface);
    }
    snapshot.markTrail(cell, layer);
    float& recorded = snapshot.trailRise[std::size_t(cell)];
    recorded = std::max(recorded, rise);
    return layer;
}

int paintSample(SurfaceSnapshot& snapshot, const Footfall& sample, float rise)
{
    return paintFootfall(snapshot, sample.x, sample.z, sample.y, sample.onSurface, rise);
}

// Paints the samples in the air of a low leap onto the surfaces they passed over.
void paintLowLeap(SurfaceSnapshot& snapshot, const std::vector<Footfall>& samples, std::size_t first, std::size_t last,
                  const Footfall& takeOff, const Footfall& landing, float rise)
{
    const std::int32_t takeOffCell = snapshot.cellIndexAt(takeOff.x, takeOff.z);
    const float span = std::hypot(landing.x - takeOff.x, landing.z - takeOff.z);
    for (std::size_t k = first; k <= last; ++k) {
        const Footfall& s = samples[k];
        const std::int32_t cell = snapshot.cellIndexAt(s.x, s.z);
        if (cell < 0) continue;
        if (cell == takeOffCell) {
            snapshot.markTrail(cell, 0);
            continue;
        }
        const float t = span > 0.0f ? std::min(std::hypot(s.x - takeOff.x, s.z - takeOff.z) / span, 1.0f) : 0.0f;
        const float along = takeOff.y + t * (landing.y - takeOff.y);
        int layer = snapshot.nearestLayer(cell, along, kPaintReach);
        if (layer == 0) layer = snapshot.addFloor(cell, along, SurfaceSnapshot::kInferredSurface);
        snapshot.markTrail(cell, layer);
        float& recorded = snapshot.trailRise[std::size_t(cell)];
        recorded = std::max(recorded, rise);
    }
}

void paintLeap(SurfaceSnapshot& snapshot, const std::vector<Footfall>& samples, std::size_t first, std::size_t last)
{
    const Footfall& takeOff = samples[first - 1];
    const Footfall& landing = samples[last + 1];
    if (!takeOff.onSurface && !landing.onSurface) return;
    const int takeOffLayer = paintSample(snapshot, takeOff, 0.0f);
    const float rise = std::max(landing.y - takeOff.y, 0.0f);
    if (rise > kClimbRise) {
        const int landingLayer = paintSample(snapshot, landing, rise);
        const std::int32_t from = snapshot.cellIndexAt(takeOff.x, takeOff.z);
        const std::int32_t to = snapshot.cellIndexAt(landing.x, landing.z);
        if (takeOffLayer < 0 || landingLayer < 0 || (takeOffLayer == landingLayer && from == to)) return;
        snapshot.trailJumps.push_back({from, takeOffLayer, to, landingLayer, rise});
        snapshot.trailJumpIndex[4 * std::size_t(from) + std::size_t(takeOffLayer)] =
            std::int32_t(snapshot.trailJumps.size() - 1);
        return;
    }
    paintLowLeap(snapshot, samples, first, last, takeOff, landing, rise);
    paintSample(snapshot, landing, rise);
}

bool standsOnSurface(const Footfall& sample)
{
    return sample.onSurface && !sample.jumping;
}

} // namespace

void KRWalkableSurfaceMap::paintTrail(Snapshot& snapshot, const std::vector<TrailSample>& samples)
{
    const std::size_t n = std::size_t(snapshot.cellCount());
    if (snapshot.groundTrail.size() != n) snapshot.groundTrail.assign(n, 0);
    if (snapshot.layer1Trail.size() != n) snapshot.layer1Trail.assign(n, 0);
    if (snapshot.trailRise.size() != n) snapshot.trailRise.assign(n, 0.0f);
    if (snapshot.trailJumpIndex.size() != 4 * n) snapshot.trailJumpIndex.assign(4 * n, -1);
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Footfall& s = samples[k];
        if (s.jumping) continue;
        const bool before = k > 0 && standsOnSurface(samples[k - 1]);
        const bool after = k + 1 < samples.size() && standsOnSurface(samples[k + 1]);
        if (s.onSurface || before || after) paintSample(snapshot, s, 0.0f);
    }
    std::size_t k = 0;
    while (k < samples.size()) {
        if (!samples[k].jumping) {
            ++k;
            continue;
        }
        const std::size_t first = k;
        while (k < samples.size() && samples[k].jumping) ++k;
        if (k == samples.size()) return;
        if (first > 0) paintLeap(snapshot, samples, first, k - 1);
        ++k;
    }
}
