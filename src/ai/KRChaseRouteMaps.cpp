#include "ai/KRChaseRouteMaps.h"

#include <algorithm>

namespace {

bool listed(const std::vector<std::int32_t>& ids, std::int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

KRChaseRouteMaps::KRChaseRouteMaps(Dependencies dependencies) : deps_(std::move(dependencies)) {}

KRChaseRouteMaps::~KRChaseRouteMaps() = default;

void KRChaseRouteMaps::update(double now)
{
    if (!deps_.physics || !deps_.map || !deps_.hunters) return;
    const std::vector<Hunter> list = deps_.hunters();
    std::vector<std::int32_t> chased, detoured;
    choosePriority(list, now, chased, detoured);
    keepListed(list, detoured);
    updateMaps(list, now, chased);
    updateDetours(list, now);
}

void KRChaseRouteMaps::choosePriority(const std::vector<Hunter>& list, double now, std::vector<std::int32_t>& chased,
                                      std::vector<std::int32_t>& detoured)
{
    priority_.clear();
    for (const Hunter& hunter : list) {
        if (hunter.onSurface && priority_.size() < kPriorityHunters) priority_.push_back(hunter.id);
    }
    if (!deps_.pursuit) return;
    for (const Hunter& hunter : list) {
        const Pursuit pursuit = deps_.pursuit(hunter.id);
        if (pursuit.chased) {
            chased.push_back(hunter.id);
            if (priority_.size() < kPriorityHunters && !listed(priority_, hunter.id)) priority_.push_back(hunter.id);
        }
        if (pursuit.detour) {
            auto& route = detours_[hunter.id];
            if (!route) route = std::make_unique<KRDetourRoute>(deps_.map, deps_.resources);
            route->wantedAt = now;
            route->wanted = true;
            detoured.push_back(hunter.id);
        }
    }
}

void KRChaseRouteMaps::keepListed(const std::vector<Hunter>& list, const std::vector<std::int32_t>& detoured)
{
    std::vector<std::int32_t> ids;
    for (const Hunter& hunter : list) ids.push_back(hunter.id);
    for (std::int32_t id : ids) {
        auto& map = maps_[id];
        if (!map) map = std::make_unique<KRWalkableSurfaceMap>(
                     KRWalkableSurfaceMap::Dependencies{deps_.physics, deps_.map, deps_.resources, deps_.debug, {}});
    }
    std::erase_if(maps_, [&](const auto& entry) { return !listed(ids, entry.first); });
    std::erase_if(detours_, [&](const auto& entry) {
        return !listed(ids, entry.first) || (entry.second->state == KRDetourRoute::Idle && !listed(detoured, entry.first));
    });
}

void KRChaseRouteMaps::updateMaps(const std::vector<Hunter>& list, double now, const std::vector<std::int32_t>& chased)
{
    std::vector<std::int32_t> building;
    for (const auto& [id, map] : maps_) {
        if (map->building()) building.push_back(id);
    }
    std::int32_t chosen = -1;
    bool anyChosen = false;
    if (!building.empty()) {
        chosen = building[std::size_t(mapTurn_ % building.size())];
        anyChosen = true;
        ++mapTurn_;
    }
    for (const Hunter& hunter : list) {
        const bool inPriority = listed(priority_, hunter.id);
        const bool pursued = inPriority && listed(chased, hunter.id);
        const bool probes = anyChosen ? hunter.id == chosen : inPriority;
        maps_.at(hunter.id)->update(hunter.position, hunter.onSurface, hunter.jumping, now, pursued,
                                    probes ? kProbeCells : 0);
    }
    snapshots_.clear();
    for (const auto& [id, map] : maps_) {
        if (map->current()) snapshots_[id] = map->current();
    }
}

void KRChaseRouteMaps::updateDetours(const std::vector<Hunter>& list, double now)
{
    std::vector<std::int32_t> probing;
    for (const auto& [id, route] : detours_) {
        if (route->state == KRDetourRoute::Probing) probing.push_back(id);
    }
    std::int32_t chosen = -1;
    bool anyChosen = false;
    if (!probing.empty()) {
        chosen = probing[std::size_t(detourTurn_ % probing.size())];
        anyChosen = true;
        ++detourTurn_;
    }
    detourFields_.clear();
    for (const Hunter& hunter : list) {
        const auto found = detours_.find(hunter.id);
        if (found == detours_.end()) continue;
        KRDetourRoute& route = *found->second;
        route.update(hunter.position, now, anyChosen && hunter.id == chosen ? kDetourCells : 0);
        if (route.field()) detourFields_[hunter.id] = route.field();
    }
}

std::shared_ptr<const KRDetourField> KRChaseRouteMaps::detourFor(std::int32_t hunter) const
{
    const auto found = detourFields_.find(hunter);
    return found == detourFields_.end() ? nullptr : found->second;
}

std::shared_ptr<const KRWalkableSurfaceSnapshot> KRChaseRouteMaps::snapshotFor(std::int32_t hunter,
                                                                               const glm::vec3& position) const
{
    if (const auto own = snapshots_.find(hunter); own != snapshots_.end()) return own->second;
    for (const auto& [id, snapshot] : snapshots_) {
        const float gx = (position.x - snapshot->originX) / snapshot->cellSize;
        const float gz = (position.z - snapshot->originZ) / snapshot->cellSize;
        if (gx >= 0.0f && gz >= 0.0f && gx <= float(snapshot->width - 1) && gz <= float(snapshot->height - 1))
            return snapshot;
    }
    return nullptr;
}

const KRWalkableSurfaceMap* KRChaseRouteMaps::mapOf(std::int32_t hunter) const
{
    const auto found = maps_.find(hunter);
    return found == maps_.end() ? nullptr : found->second.get();
}

const KRDetourRoute* KRChaseRouteMaps::detourRouteOf(std::int32_t hunter) const
{
    const auto found = detours_.find(hunter);
    return found == detours_.end() ? nullptr : found->second.get();
}
