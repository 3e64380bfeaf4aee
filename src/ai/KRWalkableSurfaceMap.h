// The walkable surfaces around one chased hunter, kept routed toward him. Every frame the owner
// hands in the hunter's position; the map records his footfalls, probes a new snapshot of the
// terrain and the world objects' walkable tops a budget of cells at a time whenever he leaves the
// current one, routes each finished build and each new hunter cell on a thread of its own, and
// installs the routed result as the current snapshot. Ten seconds after the hunter was last on a
// surface or pursued, it forgets everything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "ai/KRWalkableSurfaceSnapshot.h"

class KRPhysicsWorld;
class V2MapFile;
class V2MapRscFile;

class KRWalkableSurfaceMap {
public:
    using Snapshot = KRWalkableSurfaceSnapshot;
    static constexpr float kNoSurface = Snapshot::kNoSurface;
    static constexpr float kFlowTrailStep = Snapshot::kFlowTrailStep;
    static constexpr int kGridSide = 65;
    static constexpr std::size_t kTrailLimit = 768;
    static constexpr std::size_t kTrailDrop = 192;
    static constexpr double kForgetSeconds = 10.0;

    struct Dependencies {
        const KRPhysicsWorld* physics = nullptr;
        const V2MapFile* map = nullptr;
        const V2MapRscFile* resources = nullptr;
        bool debug = false;
        // Runs on the routing thread before each routing; tests use it to hold one in flight.
        std::function<void()> beforeRouting;
    };

    // One footfall of the hunter.
    struct TrailSample {
        float x = 0.0f;
        float z = 0.0f;
        float y = 0.0f;
        bool onSurface = false;
        bool jumping = false;
    };

    // What a routing task hands back.
    struct Routed {
        std::shared_ptr<Snapshot> snapshot;
        std::int32_t goalCell = -1;
        std::int32_t goalLayer = 0;
        glm::vec3 goal{0.0f};
    };

    // Whether diagnostics are on; every build sets it. Main thread.
    static bool s_debug;

    explicit KRWalkableSurfaceMap(Dependencies dependencies);
    ~KRWalkableSurfaceMap();
    KRWalkableSurfaceMap(const KRWalkableSurfaceMap&) = delete;
    KRWalkableSurfaceMap& operator=(const KRWalkableSurfaceMap&) = delete;

    // The per-frame step (main thread): the hunter's feet, whether he stands on a walkable surface
    // above the terrain, whether he is in the air, the game time in seconds, whether the owner needs
    // this map now, and how many cells this call may probe.
    void update(const glm::vec3& position, bool onSurface, bool jumping, double time, bool pursued,
                std::size_t probeBudget);

    // The latest routed snapshot; changes only inside update.
    const std::shared_ptr<const Snapshot>& current() const { return current_; }
    bool building() const { return building_ != nullptr; }
    std::size_t probedCells() const { return probeCursor_; }
    bool routingInFlight() const { return routing_.valid(); }
    const std::vector<TrailSample>& trail() const { return trail_; }

    // Footfalls.
    void recordTrail(const glm::vec3& position, bool onSurface, bool jumping);
    void seedTrail(std::vector<TrailSample> samples);
    // Footfalls read from a KR_TRAIL_SEED value: "x,y,z,onSurface,jumping" entries split by ';'.
    static std::vector<TrailSample> parseTrailSeed(const char* value);

    // Probing, painting and routing of snapshots nobody else holds yet.
    void probeCells(std::size_t budget);
    static void markSteepSteps(Snapshot& snapshot);
    static void paintTrail(Snapshot& snapshot, const std::vector<TrailSample>& samples);
    static std::int32_t route(Snapshot& snapshot, const glm::vec3& goal, bool goalOnSurface,
                              const std::vector<TrailSample>& trail);
    static void computeFlow(Snapshot& snapshot, std::int32_t goalCell, std::int32_t goalLayer);

private:
    bool collectRouted();
    void beginBuild(const glm::vec3& position);
    void probeCell(std::size_t index);
    void addSweptFloor(std::size_t index, float height, std::uintptr_t body);
    void publishRouted(std::shared_ptr<Snapshot> snapshot, const glm::vec3& goal, bool onSurface);
    void startNextRouting();
    void finishBuild(const glm::vec3& position, bool onSurface, bool active);
    void forget();
    void logRouted(const Routed& routed, bool fresh) const;

    Dependencies dependencies_;
    std::shared_ptr<const Snapshot> current_;
    std::unique_ptr<Snapshot> building_;
    std::size_t probeCursor_ = 0;
    // Centre of the last finished build: while its first routing runs there is no current
    // snapshot yet, and the hunter near it needs no second build.
    std::optional<glm::vec2> builtCentre_;
    double lastActiveTime_ = -1e9;
    std::int32_t lastRoutedCell_ = -1;
    std::unordered_map<std::uintptr_t, std::int32_t> surfaceIds_;
    std::size_t sweepHits_ = 0;
    std::size_t floorsAdded_ = 0;
    std::vector<TrailSample> trail_;
    bool seedChecked_ = false;
    std::future<Routed> routing_;
    bool pendingRoute_ = false;
    std::shared_ptr<Snapshot> pendingSnapshot_;
    glm::vec3 pendingGoal_{0.0f};
    bool pendingOnSurface_ = false;
};
