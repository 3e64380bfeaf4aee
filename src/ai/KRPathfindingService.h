// The session's shared answer to "which way can I go from here toward there". A creature's AI,
// on a worker of the AI pool, posts a request and at once gets a straight-line estimate; the main
// thread then spends a fixed budget of vision rays per frame refining every open request (the
// straight line first, then a fan of alternative headings) and publishes each improvement.
// Finished answers go into a short-lived cache keyed by start and goal, so that neighbours asking
// the same get an answer without a ray. Beside the requests it offers synchronous vision queries
// (one ray, a clear distance, an escape heading, a five-ray cone) that read only the map and the
// navigation data and may run on any thread.
//
// The service owns the session's navigation data (read from the map's .navdata file when there is
// a sound one of the map's size, else generated) and the map's landing clearance.
// Headings are radians atan2(dx, dz): 0 toward +z, positive toward +x.
#pragma once
#include "ai/KRLandingClearance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

class KRNavData;
class V2MapFile;
class V2MapRscFile;

class KRPathfindingService {
public:
    static constexpr int raycastBudget = 16;
    static constexpr int maxRaysPerRequest = 4;
    static constexpr float cacheMatchRadius = 32.0f;
    static constexpr double cacheLifetime = 5.0;
    static constexpr std::size_t maxActiveRequests = 32;
    static constexpr float rayStep = 4.0f;
    static constexpr std::size_t maxCachedRoutes = 256;
    static constexpr std::size_t trimmedCachedRoutes = 128;

    struct RouteSegment {
        glm::vec3 from{0.0f}, to{0.0f};
        float length = 0.0f;
        float clearance = 0.0f;
        bool clear = false;
    };

    enum Status : std::int32_t { Nothing = 0, Estimate = 1, Direction = 2, Complete = 3 };

    struct PathResult {
        bool valid = false;
        std::int32_t status = Nothing;
        glm::vec3 target{0.0f};
        float heading = 0.0f;
        std::vector<RouteSegment> segments;
        bool directClear = false;
        float directClearDistance = 0.0f;
        glm::vec3 bestDirection{0.0f};
        bool hasBestDirection = false;
        std::int32_t raysCast = 0;
        std::int32_t framesActive = 0;
        std::string message;
    };

    struct PathRequest {
        std::uint64_t requesterId = 0;
        glm::vec3 start{0.0f}, goal{0.0f};
        float searchDistance = 0.0f;
        float maxRayDistance = 0.0f;
        float bodySize = 0.0f;
        float objectIgnoreSize = 0.0f;
        bool avoidWater = false;
        bool avoidDanger = false;
        bool preferWideTurns = false;
        // Told of results with the service's lock held: it must not call back into the service.
        std::function<void(const PathResult&)> callback;
    };

    enum BlockReason : std::int32_t { NotBlocked = 0, Terrain = 1, ObjectTile = 2 };

    struct VisionResult {
        bool clear = true;
        float distance = 0.0f;
        glm::vec3 hitPoint{0.0f};
        std::int32_t blockReason = NotBlocked;
    };

    struct VisionConeResult {
        float bestHeading = 0.0f;
        float maxClear = 0.0f;
        float minClear = 0.0f;
        float averageClear = 0.0f;
        bool anyBlocked = false;
        std::int32_t blockedRays = 0;
    };

    struct CachedRoute {
        glm::vec3 start{0.0f}, goal{0.0f};
        PathResult result;
        double storedAt = 0.0;
        std::int32_t useCount = 0;
    };

    // Loads navDataPath when navData is null and the path is not empty; generates when there is
    // still no navigation data (or the file's size is not the map's); builds the landing
    // clearance from the map.
    KRPathfindingService(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc,
                         std::shared_ptr<KRNavData> navData, const std::string& navDataPath);
    ~KRPathfindingService();
    KRPathfindingService(const KRPathfindingService&) = delete;
    KRPathfindingService& operator=(const KRPathfindingService&) = delete;

    // ---- requests (any thread) ----
    // The request's identifier, or 0 when 32 requests are already open.
    std::uint64_t requestPath(const PathRequest& request);
    // A copy of the request's current result; all zero for an unknown identifier.
    PathResult getPathResult(std::uint64_t id) const;
    void cancelRequest(std::uint64_t id);
    // The main thread's per-frame step: spends the ray budget on the open requests.
    void update(double now, float frameTime);

    // ---- vision queries (any thread, no lock) ----
    VisionResult castVisionRay(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                               float heightTolerance, float bodySize, float objectIgnoreSize) const;
    VisionResult checkVision(const glm::vec3& from, const glm::vec3& to, float heightTolerance) const;
    float getClearDistance(const glm::vec3& origin, float heading, float maxDistance, float heightTolerance) const;
    float findBestEscapeHeading(const glm::vec3& origin, float heading, float maxDistance, float heightTolerance) const;
    VisionConeResult checkVisionCone(const glm::vec3& origin, float heading, float spread, float maxDistance,
                                     float heightTolerance, float bodyRadius) const;
    bool isTerrainBlocking(const glm::vec3& position, float tolerance) const;
    bool isPositionValid(const glm::vec3& position, float bodySize, bool avoidWater, float objectIgnoreSize) const;
    bool shouldIgnoreStaticObjectTileBlocking(float bodySize, float objectIgnoreSize) const;
    // The first fresh cache entry whose start and goal both lie within the match radius.
    const CachedRoute* findCachedRoute(const glm::vec3& start, const glm::vec3& goal) const;

    // Read directly by the creature AI; both may be null.
    const std::shared_ptr<KRNavData>& navData() const { return m_navData; }
    const KRLandingClearance* landingClearance() const { return m_landingClearance.get(); }

private:
    struct ActiveRequest {
        PathRequest request;
        PathResult result;
        int framesActive = 0;
        int raysThisFrame = 0;
        std::vector<float> triedHeadings;
        std::vector<VisionResult> rays;
        glm::vec3 bestCandidateDirection{0.0f};
        float bestCandidateDistance = 0.0f;
        bool directTested = false;
    };

    void loadNavData(const std::string& path);
    void generateNavData();
    void buildLandingClearance();
    const CachedRoute* freshMatch(const glm::vec3& start, const glm::vec3& goal) const;
    static void computeQuickEstimate(ActiveRequest& active);
    void refineRequest(ActiveRequest& active, int rayBudget) const;
    void castStraightRay(ActiveRequest& active) const;
    void castAlternatives(ActiveRequest& active, int rayBudget) const;
    static bool isFinished(const ActiveRequest& active);
    void cacheRoute(const glm::vec3& start, const glm::vec3& goal, const PathResult& result);
    void cleanCache();
    VisionResult blockedAt(int sample, const glm::vec3& point, BlockReason reason) const;
    bool tileOutsideMap(const glm::vec3& point) const;

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_rsc;
    std::shared_ptr<KRNavData> m_navData;
    std::unique_ptr<KRLandingClearance> m_landingClearance;

    mutable std::mutex m_mutex;   // guards everything below
    std::uint64_t m_nextRequestId = 1;
    double m_now = 0.0;
    double m_lastCacheClean = 0.0;
    std::unordered_map<std::uint64_t, ActiveRequest> m_activeRequests;
    std::vector<CachedRoute> m_cachedRoutes;
};
