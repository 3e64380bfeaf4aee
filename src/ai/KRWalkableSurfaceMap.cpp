#include "ai/KRWalkableSurfaceMap.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "legacy/assets/V2MapFile.h"

bool KRWalkableSurfaceMap::s_debug = false;

namespace {

float flatDistance(const glm::vec3& position, float x, float z)
{
    return std::hypot(position.x - x, position.z - z);
}

bool finished(const std::future<KRWalkableSurfaceMap::Routed>& routing)
{
    return routing.valid() && routing.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

KRWalkableSurfaceMap::KRWalkableSurfaceMap(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

KRWalkableSurfaceMap::~KRWalkableSurfaceMap()
{
    if (routing_.valid()) routing_.wait();
}

void KRWalkableSurfaceMap::update(const glm::vec3& position, bool onSurface, bool jumping, double time, bool pursued,
                                  std::size_t probeBudget)
{
    if (!dependencies_.physics || !dependencies_.map) return;
    if (!seedChecked_) {
        seedChecked_ = true;
        std::vector<TrailSample> seeded = parseTrailSeed(std::getenv("KR_TRAIL_SEED"));
        if (!seeded.empty()) {
            std::cout << "[WalkableSurfaces] trail seeded with " << seeded.size() << " footfalls\n";
            seedTrail(std::move(seeded));
        }
    }
    recordTrail(position, onSurface, jumping);
    collectRouted();
    const bool active = onSurface || pursued;
    if (active) {
        lastActiveTime_ = time;
        const float reach = 3.0f * dependencies_.map->getTileLength();
        if (building_ && flatDistance(position, building_->centreX, building_->centreZ) > reach) building_.reset();
        const bool nearCurrent = current_ && flatDistance(position, current_->centreX, current_->centreZ) <= reach;
        const bool nearRouting = builtCentre_ && flatDistance(position, builtCentre_->x, builtCentre_->y) <= reach;
        if (!building_ && !nearCurrent && !nearRouting) beginBuild(position);
        if (current_ && current_->cellIndexAt(position.x, position.z) != lastRoutedCell_) {
            if (routing_.valid()) {
                pendingRoute_ = true;
                pendingGoal_ = position;
                pendingOnSurface_ = onSurface;
            } else {
                publishRouted(std::make_shared<Snapshot>(*current_), position, onSurface);
            }
        }
    } else if (time - lastActiveTime_ > kForgetSeconds) {
        forget();
        return;
    }
    if (probeBudget > 0 && building_) {
        probeCells(probeBudget);
        if (probeCursor_ >= std::size_t(building_->cellCount())) finishBuild(position, onSurface, active);
    }
}

void KRWalkableSurfaceMap::forget()
{
    building_.reset();
    current_.reset();
    builtCentre_.reset();
    pendingSnapshot_.reset();
    pendingRoute_ = false;
    lastRoutedCell_ = -1;
}

void KRWalkableSurfaceMap::finishBuild(const glm::vec3& position, bool onSurface, bool active)
{
    std::shared_ptr<Snapshot> built(std::move(building_));
    markSteepSteps(*built);
    builtCentre_ = glm::vec2(built->centreX, built->centreZ);
    const glm::vec3 goal = active ? position : glm::vec3(built->centreX, 0.0f, built->centreZ);
    publishRouted(std::move(built), goal, onSurface);
}

void KRWalkableSurfaceMap::beginBuild(const glm::vec3& position)
{
    sweepHits_ = 0;
    floorsAdded_ = 0;
    s_debug = dependencies_.debug || std::getenv("KR_WALKABLE_DEBUG") != nullptr;
    const V2MapFile& map = *dependencies_.map;
    if (s_debug) {
        std::cout << "[WalkableSurfaces] build around (" << position.x << ", " << position.y << ", " << position.z
                  << ") terrain there " << map.getHeightAtWorldPosition(position) << "\n";
    }
    auto snapshot = std::make_unique<Snapshot>();
    const std::size_t n = std::size_t(kGridSide) * std::size_t(kGridSide);
    snapshot->cellSize = map.getTileLength() * 0.5f;
    snapshot->width = kGridSide;
    snapshot->height = kGridSide;
    snapshot->centreX = position.x;
    snapshot->centreZ = position.z;
    snapshot->originX = position.x - float(kGridSide / 2) * snapshot->cellSize;
    snapshot->originZ = position.z - float(kGridSide / 2) * snapshot->cellSize;
    snapshot->layer1Heights.assign(n, kNoSurface);
    snapshot->terrainHeights.assign(n, 0.0f);
    snapshot->wadeable.assign(n, 1);
    snapshot->steep.assign(n, 0);
    snapshot->layer1Ids.assign(n, 0);
    snapshot->goalCell = -1;
    snapshot->debug = s_debug;
    surfaceIds_.clear();
    building_ = std::move(snapshot);
    probeCursor_ = 0;
}

void KRWalkableSurfaceMap::publishRouted(std::shared_ptr<Snapshot> snapshot, const glm::vec3& goal, bool onSurface)
{
    if (routing_.valid()) {
        pendingSnapshot_ = std::move(snapshot);
        pendingRoute_ = true;
        pendingGoal_ = goal;
        pendingOnSurface_ = onSurface;
        return;
    }
    lastRoutedCell_ = snapshot->cellIndexAt(goal.x, goal.z);
    std::vector<TrailSample> trail = trail_;
    std::function<void()> hold = dependencies_.beforeRouting;
    routing_ = std::async(std::launch::async, [snapshot = std::move(snapshot), goal, onSurface,
                                               trail = std::move(trail), hold = std::move(hold)]() {
        if (hold) hold();
        Routed routed;
        routed.goalLayer = route(*snapshot, goal, onSurface, trail);
        routed.goalCell = snapshot->cellIndexAt(goal.x, goal.z);
        routed.goal = goal;
        routed.snapshot = snapshot;
        return routed;
    });
}

bool KRWalkableSurfaceMap::collectRouted()
{
    if (!finished(routing_)) return false;
    Routed routed = routing_.get();
    const bool fresh = !current_ || current_->centreX != routed.snapshot->centreX ||
                       current_->centreZ != routed.snapshot->centreZ;
    logRouted(routed, fresh);
    current_ = std::move(routed.snapshot);
    startNextRouting();
    return true;
}

void KRWalkableSurfaceMap::startNextRouting()
{
    if (!pendingRoute_ || routing_.valid()) return;
    pendingRoute_ = false;
    std::shared_ptr<Snapshot> next = std::move(pendingSnapshot_);
    if (!next && current_) next = std::make_shared<Snapshot>(*current_);
    if (next) publishRouted(std::move(next), pendingGoal_, pendingOnSurface_);
}

namespace {

float nodeHeightOrMissing(const KRWalkableSurfaceSnapshot& snapshot, std::int32_t cell, int layer)
{
    if (cell < 0) return KRWalkableSurfaceSnapshot::kNoSurface;
    return snapshot.nodeHeight(cell, layer);
}

bool routedAt(const KRWalkableSurfaceSnapshot& snapshot, int mode, int layer, std::int32_t cell)
{
    const std::vector<std::uint8_t>& field = snapshot.flow(0, mode, layer);
    return field.size() == std::size_t(snapshot.cellCount()) &&
           field[std::size_t(cell)] != KRWalkableSurfaceSnapshot::kUnrouted;
}

char pictureCell(const KRWalkableSurfaceSnapshot& snapshot, std::int32_t cell, int pictureLayer)
{
    constexpr int kLeaping = 1;
    if (cell == snapshot.goalCell) return 'G';
    const auto has = [&](int layer) { return snapshot.surfaceHeight(cell, layer) > KRWalkableSurfaceSnapshot::kNoSurface * 0.5f; };
    if (has(pictureLayer)) return routedAt(snapshot, kLeaping, pictureLayer, cell) ? '#' : 'x';
    bool any = false, routed = false;
    for (int layer = 1; layer <= 3; ++layer) {
        if (!has(layer)) continue;
        any = true;
        routed = routed || routedAt(snapshot, kLeaping, layer, cell);
    }
    if (any) return routed ? ':' : ',';
    const bool steep = std::size_t(cell) < snapshot.steep.size() && snapshot.steep[std::size_t(cell)] != 0;
    const bool ground = routedAt(snapshot, kLeaping, 0, cell);
    if (steep) return ground ? 'S' : 's';
    return ground ? 'o' : '.';
}

void logPicture(const KRWalkableSurfaceSnapshot& snapshot, int goalLayer)
{
    const int pictureLayer = std::max(goalLayer, 1);
    std::ostringstream out;
    out << "[WalkableSurfaces] map (north up, origin " << snapshot.originX << "," << snapshot.originZ << ", cell "
        << snapshot.cellSize << ", goal layer " << goalLayer << "):\n";
    for (int row = snapshot.height - 1; row >= 0; --row) {
        out << "[WalkableSurfaces]   ";
        for (int column = 0; column < snapshot.width; ++column) out << pictureCell(snapshot, row * snapshot.width + column, pictureLayer);
        out << "\n";
    }
    std::cout << out.str();
}

} // namespace

void KRWalkableSurfaceMap::logRouted(const Routed& routed, bool fresh) const
{
    const Snapshot& snapshot = *routed.snapshot;
    const auto end = [&](std::int32_t cell, int layer) {
        const glm::vec2 centre = cell >= 0 ? snapshot.cellCentre(cell) : glm::vec2(0.0f);
        std::ostringstream out;
        out << "(" << centre.x << "," << centre.y << " L" << layer << " @" << nodeHeightOrMissing(snapshot, cell, layer) << ")";
        return out.str();
    };
    if (s_debug) {
        for (const Snapshot::TrailJump& jump : snapshot.trailJumps) {
            std::cout << "[WalkableSurfaces] climb " << end(jump.fromCell, jump.fromLayer) << " -> "
                      << end(jump.toCell, jump.toLayer) << " rise " << jump.rise << "\n";
        }
        logPicture(snapshot, routed.goalLayer);
    }
    if (!fresh && !s_debug) return;
    std::size_t withSurface = 0, floors = 0, groundRouted = 0, deckRouted = 0;
    for (std::int32_t cell = 0; cell < snapshot.cellCount(); ++cell) {
        for (int layer = 1; layer <= 3; ++layer) {
            if (!(snapshot.surfaceHeight(cell, layer) > kNoSurface * 0.5f)) continue;
            ++floors;
            if (layer == 1) ++withSurface;
            if (routedAt(snapshot, 0, layer, cell)) ++deckRouted;
        }
        if (routedAt(snapshot, 0, 0, cell)) ++groundRouted;
    }
    std::cout << "[WalkableSurfaces] " << snapshot.width << "x" << snapshot.height << " cells around (" << routed.goal.x
              << ", " << routed.goal.z << "): " << withSurface << " with a surface, " << floors
              << " floors (sweeps hit " << sweepHits_ << " times, " << floorsAdded_ << " floors), goal "
              << (routed.goalLayer > 0 ? "on a surface" : "on the ground") << " (layer " << routed.goalLayer
              << "), routed from " << groundRouted << " ground and " << deckRouted << " deck cells, "
              << snapshot.trailJumps.size() << " climbs\n";
}
