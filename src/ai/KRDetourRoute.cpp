#include "ai/KRDetourRoute.h"

#include <chrono>
#include <cmath>

#include "legacy/assets/V2MapFile.h"

KRDetourRoute::KRDetourRoute(const V2MapFile* map, const V2MapRscFile* resources) : map_(map), resources_(resources) {}

KRDetourRoute::~KRDetourRoute()
{
    if (routing_.valid()) routing_.wait();
}

void KRDetourRoute::beginProbing(const glm::vec3& hunter)
{
    const float tile = map_ ? map_->getTileLength() : 16.0f;
    probing_ = std::make_unique<KRDetourField>();
    probing_->shape(std::int32_t(std::round(hunter.x / 16.0f)), std::int32_t(std::round(hunter.z / 16.0f)), kRadius, tile);
    probeCursor_ = 0;
    centre_ = {hunter.x, hunter.z};
    state = Probing;
}

void KRDetourRoute::reset()
{
    field_.reset();
    state = Idle;
}

std::size_t KRDetourRoute::update(const glm::vec3& hunter, double now, std::size_t budget)
{
    if (!map_) return 0;
    switch (state) {
    case Idle:
        if (stillWanted(now)) beginProbing(hunter);
        return 0;
    case Probing:
        if (!stillWanted(now)) {
            probing_.reset();
            reset();
            return 0;
        }
        return sample(budget);
    case Routing:
        if (routing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            field_ = std::shared_ptr<const KRDetourField>(routing_.get());
            state = Ready;
        }
        return 0;
    default:
        if (!stillWanted(now)) {
            reset();
        } else if (std::abs(hunter.x - centre_.x) > kMoveTiles * 16.0f || std::abs(hunter.z - centre_.y) > kMoveTiles * 16.0f) {
            beginProbing(hunter);
        }
        return 0;
    }
}

std::size_t KRDetourRoute::sample(std::size_t budget)
{
    KRDetourField& field = *probing_;
    const std::size_t n = field.heights.size();
    std::size_t sampled = 0;
    for (; sampled < budget && probeCursor_ < n; ++sampled, ++probeCursor_) {
        const int column = field.originX + int(probeCursor_ % std::size_t(field.width));
        const int row = field.originZ + int(probeCursor_ / std::size_t(field.width));
        if (column < 0 || row < 0 || column >= map_->getWidth() || row >= map_->getHeight()) continue;
        field.heights[probeCursor_] =
            map_->getHeightAtWorldPosition({field.cellSize * float(column), 0.0f, field.cellSize * float(row)});
        const bool dry = !map_->hasWaterAt(column, row);
        const bool wadeable = !dry && resources_ && map_->getWaterDepth(column, row, resources_) <= kWadeableDepth;
        field.passable[probeCursor_] = dry || wadeable ? 1 : 0;
    }
    if (probeCursor_ >= n) {
        routing_ = std::async(std::launch::async, [field = std::move(probing_), hold = beforeRouting_]() mutable {
            if (hold) hold();
            KRDetourField::route(*field);
            return std::move(field);
        });
        state = Routing;
    }
    return sampled;
}
