// Keeps one detour field up to date for one hunter: samples the terrain of a new grid a budget of
// cells at a time on the main thread, routes it on a thread of its own, publishes the finished field
// and starts over when the hunter has moved on. Ten seconds after its owner last wanted it, it
// drops everything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "ai/KRDetourField.h"

class V2MapFile;
class V2MapRscFile;

class KRDetourRoute {
public:
    enum State : std::int32_t { Idle = 0, Probing = 1, Routing = 2, Ready = 3 };
    static constexpr std::int32_t kRadius = 96;
    static constexpr double kWantedSeconds = 10.0;
    static constexpr float kMoveTiles = 4.0f;
    static constexpr float kWadeableDepth = 8.0f;

    KRDetourRoute(const V2MapFile* map, const V2MapRscFile* resources);
    ~KRDetourRoute();
    KRDetourRoute(const KRDetourRoute&) = delete;
    KRDetourRoute& operator=(const KRDetourRoute&) = delete;

    void beginProbing(const glm::vec3& hunter);
    // The per-frame step; returns the number of cells sampled.
    std::size_t update(const glm::vec3& hunter, double now, std::size_t budget);

    // Runs on the routing thread before each routing; tests use it to hold one in flight.
    void setBeforeRouting(std::function<void()> hook) { beforeRouting_ = std::move(hook); }

    std::int32_t state = Idle;
    bool wanted = false;
    double wantedAt = 0.0;
    const std::shared_ptr<const KRDetourField>& field() const { return field_; }

private:
    bool stillWanted(double now) const { return wanted && now - wantedAt <= kWantedSeconds; }
    std::size_t sample(std::size_t budget);
    void reset();

    const V2MapFile* map_;
    const V2MapRscFile* resources_;
    std::unique_ptr<KRDetourField> probing_;
    std::size_t probeCursor_ = 0;
    glm::vec2 centre_{0.0f};
    std::future<std::unique_ptr<KRDetourField>> routing_;
    std::shared_ptr<const KRDetourField> field_;
    std::function<void()> beforeRouting_;
};
