// The chase routes of one game session: per listed hunter a walkable surface map and, while some
// creature wants one, a detour route. Each frame it decides which hunters matter, which map may
// probe and which detour may sample, and publishes every hunter's current snapshot and detour
// field. update runs on the main thread; snapshotFor and detourFor are read by creatures on the AI
// workers while update does not run.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "ai/KRDetourField.h"
#include "ai/KRDetourRoute.h"
#include "ai/KRWalkableSurfaceMap.h"

class KRChaseRouteMaps {
public:
    static constexpr std::size_t kPriorityHunters = 8;
    static constexpr std::size_t kProbeCells = 192;
    static constexpr std::size_t kDetourCells = 8192;

    struct Hunter {
        std::int32_t id = 0;
        glm::vec3 position{0.0f};
        bool onSurface = false;
        bool jumping = false;
    };

    struct Pursuit {
        bool chased = false;   // a creature able to pursue over surfaces has this hunter as its target
        bool detour = false;   // such a creature is finding its way round and wants a detour field
    };

    struct Dependencies {
        const KRPhysicsWorld* physics = nullptr;
        const V2MapFile* map = nullptr;
        const V2MapRscFile* resources = nullptr;
        bool debug = false;
        std::function<std::vector<Hunter>()> hunters;
        std::function<Pursuit(std::int32_t)> pursuit;
    };

    explicit KRChaseRouteMaps(Dependencies dependencies);
    ~KRChaseRouteMaps();

    // The per-frame step (main thread), now in seconds of game time.
    void update(double now);

    std::shared_ptr<const KRDetourField> detourFor(std::int32_t hunter) const;
    // The hunter's own snapshot, else the first (by hunter id) whose grid covers the position.
    std::shared_ptr<const KRWalkableSurfaceSnapshot> snapshotFor(std::int32_t hunter, const glm::vec3& position) const;

    // For inspection: the maps, routes and the hunters that had priority in the last update.
    const KRWalkableSurfaceMap* mapOf(std::int32_t hunter) const;
    const KRDetourRoute* detourRouteOf(std::int32_t hunter) const;
    const std::vector<std::int32_t>& priority() const { return priority_; }

private:
    void choosePriority(const std::vector<Hunter>& list, double now, std::vector<std::int32_t>& chased,
                        std::vector<std::int32_t>& detoured);
    void keepListed(const std::vector<Hunter>& list, const std::vector<std::int32_t>& detoured);
    void updateMaps(const std::vector<Hunter>& list, double now, const std::vector<std::int32_t>& chased);
    void updateDetours(const std::vector<Hunter>& list, double now);

    Dependencies deps_;
    std::map<std::int32_t, std::unique_ptr<KRWalkableSurfaceMap>> maps_;
    std::map<std::int32_t, std::shared_ptr<const KRWalkableSurfaceSnapshot>> snapshots_;
    std::map<std::int32_t, std::unique_ptr<KRDetourRoute>> detours_;
    std::map<std::int32_t, std::shared_ptr<const KRDetourField>> detourFields_;
    std::uint64_t mapTurn_ = 0;
    std::uint64_t detourTurn_ = 0;
    std::vector<std::int32_t> priority_;
};
