#include "ai/KRPathfindingService.h"

#include "ai/KRNavData.h"
#include "legacy/assets/V2MapFile.h"
#include "platform/KRLogger.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDegrees = kPi / 180.0f;
constexpr float kRequestHeightTolerance = 20.0f;
constexpr float kMaxGroundAngle = 35.0f;
constexpr float kMaxStep = 8.0f;
constexpr int kMaxSamples = 100;
constexpr float kQuickEstimateStep = 32.0f;
// Alternatives closer than 15° to a tried heading are not cast; 15° apart still counts as apart.
constexpr float kSameHeading = 15.0f * kDegrees - 1e-4f;
constexpr float kVisionIgnoreSize = 8.0f;
constexpr int kFramesKeptAfterFinish = 11;
constexpr int kFallbackFrames = 6;
constexpr std::size_t kHeadingsForCompletion = 8;
constexpr double kCacheCleanInterval = 1.0;

constexpr std::array<float, 15> kWideTurnOffsets{90, -90, 135, -135, 45, -45, 180, 30, -30, 60, -60, 120, -120, 150, -150};
constexpr std::array<float, 15> kNarrowTurnOffsets{30, -30, 45, -45, 60, -60, 90, -90, 120, -120, 135, -135, 150, -150, 180};
constexpr std::array<float, 16> kEscapeOffsets{90,    -90,    135,   -135, 180,  45,   -45,   67.5,
                                               -67.5, 112.5, -112.5, 157.5, -157.5, 22.5, -22.5, 0};

float horizontalDistance(const glm::vec3& a, const glm::vec3& b)
{
    return std::hypot(b.x - a.x, b.z - a.z);
}

float distance3(const glm::vec3& a, const glm::vec3& b)
{
    const glm::vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

glm::vec3 unitToward(const glm::vec3& from, const glm::vec3& to)
{
    const glm::vec3 d = to - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return length > 0.0f ? d / length : glm::vec3(0.0f, 0.0f, 1.0f);
}

glm::vec3 headingDirection(float heading)
{
    return {std::sin(heading), 0.0f, std::cos(heading)};
}

float reducedAngle(float angle)
{
    if (!std::isfinite(angle)) {
        return 0.0f;
    }
    const float reduced = std::fmod(angle, kTwoPi);
    return reduced < 0.0f ? reduced + kTwoPi : reduced;
}

// Tile of a world coordinate, truncated toward zero (so −15 still lies on tile 0).
int tileOf(float coordinate)
{
    return static_cast<int>(coordinate / 16.0f);
}

} // namespace

KRPathfindingService::KRPathfindingService(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc,
                                           std::shared_ptr<KRNavData> navData, const std::string& navDataPath)
    : m_map(std::move(map)), m_rsc(std::move(rsc)), m_navData(std::move(navData))
{
    if (!m_navData && !navDataPath.empty()) {
        loadNavData(navDataPath);
    }
    if (!m_navData && m_map && m_rsc) {
        generateNavData();
    }
    if (m_map) {
        buildLandingClearance();
    }
    krConsoleLine() << "[PathfindingService] Initialized with " << raycastBudget << " raycasts/frame budget\n";
}

KRPathfindingService::~KRPathfindingService()
{
    std::lock_guard lock(m_mutex);
    krConsoleLine() << "[PathfindingService] Shutting down, " << m_activeRequests.size() << " active requests, "
                    << m_cachedRoutes.size() << " cached routes\n";
}

void KRPathfindingService::loadNavData(const std::string& path)
{
    auto loaded = std::make_shared<KRNavData>();
    if (!loaded->load(path)) {
        return;
    }
    // A file baked before the map was resized describes other tiles: its walkability is wrong.
    if (m_map && (loaded->getWidth() != m_map->getWidth() || loaded->getHeight() != m_map->getHeight())) {
        krConsoleLine() << "[PathfindingService] Refused navdata " << path << ": it is " << loaded->getWidth() << "x"
                        << loaded->getHeight() << ", the map is " << m_map->getWidth() << "x" << m_map->getHeight()
                        << "\n";
        return;
    }
    m_navData = std::move(loaded);
    auto line = krConsoleLine();
    line << "[PathfindingService] Loaded pre-baked navdata from " << path;
    if (m_navData->isComprehensive()) {
        line << " (comprehensive: zigzag=" << (m_navData->hasZigzagField() ? 1 : 0)
             << " allpairs=" << (m_navData->hasAllPairsTable() ? 1 : 0)
             << " reachability=" << (m_navData->hasRegionReachability() ? 1 : 0) << ")";
    }
    line << "\n";
}

void KRPathfindingService::generateNavData()
{
    krConsoleLine() << "[PathfindingService] Generating navigation data...\n";
    auto generated = std::make_shared<KRNavData>();
    if (generated->generate(m_map, m_rsc, 2, 35.0f, true, 4.0f)) {
        m_navData = std::move(generated);
        krConsoleLine() << "[PathfindingService] Navigation data generated successfully\n";
    } else {
        krConsoleLine() << "[PathfindingService] WARNING: Failed to generate navigation data\n";
    }
}

void KRPathfindingService::buildLandingClearance()
{
    m_landingClearance = std::make_unique<KRLandingClearance>(m_map->getWidth(), m_map->getHeight(), m_map->landings,
                                                              KRLandingClearance::Radii{20.0f, 40.0f, 80.0f});
    krConsoleLine() << "[LandingClearance] " << m_landingClearance->landingCount() << " landings, keep-out "
                    << m_landingClearance->keepOutRadius() << " tiles covers "
                    << static_cast<int>(m_landingClearance->coveredFraction() * 100.0f)
                    << "% of the map: " << (m_landingClearance->isReady() ? "on" : "off") << "\n";
}

// ---- requests ----

std::uint64_t KRPathfindingService::requestPath(const PathRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (m_activeRequests.size() >= maxActiveRequests) {
        return 0;
    }
    const std::uint64_t id = m_nextRequestId++;
    ActiveRequest& active = m_activeRequests[id];
    active.request = request;
    if (const CachedRoute* cached = freshMatch(request.start, request.goal)) {
        active.result = cached->result;
        active.framesActive = cached->result.framesActive;
        if (request.callback) {
            request.callback(active.result);
        }
        return id;
    }
    computeQuickEstimate(active);
    return id;
}

KRPathfindingService::PathResult KRPathfindingService::getPathResult(std::uint64_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_activeRequests.find(id);
    return found != m_activeRequests.end() ? found->second.result : PathResult{};
}

void KRPathfindingService::cancelRequest(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    m_activeRequests.erase(id);
}

void KRPathfindingService::computeQuickEstimate(ActiveRequest& active)
{
    const PathRequest& request = active.request;
    PathResult& result = active.result;
    const float d = horizontalDistance(request.start, request.goal);
    result.valid = true;
    if (d < 1.0f) {
        result.status = Complete;
        result.target = request.goal;
        result.directClear = true;
        return;
    }
    const float step = std::min(d, kQuickEstimateStep);
    result.target = request.start + step * unitToward(request.start, request.goal);
    result.heading = std::atan2(request.goal.x - request.start.x, request.goal.z - request.start.z);
    result.status = Estimate;
    result.message = "Quick estimate toward target";
    active.directTested = false;
}

void KRPathfindingService::update(double now, float /*frameTime*/)
{
    std::lock_guard lock(m_mutex);
    m_now = now;
    if (now - m_lastCacheClean > kCacheCleanInterval) {
        cleanCache();
        m_lastCacheClean = now;
    }
    if (m_activeRequests.empty()) {
        return;
    }
    const int open = static_cast<int>(m_activeRequests.size());
    const int rayBudget = std::max(1, std::min(raycastBudget / open, maxRaysPerRequest));
    std::vector<std::uint64_t> collected;
    for (auto& [id, active] : m_activeRequests) {
        ++active.framesActive;
        active.raysThisFrame = 0;
        refineRequest(active, rayBudget);
        active.result.framesActive = active.framesActive;
        if (active.request.callback && active.result.valid) {
            active.request.callback(active.result);
        }
        if (isFinished(active)) {
            cacheRoute(active.request.start, active.request.goal, active.result);
            if (active.framesActive >= kFramesKeptAfterFinish) {
                collected.push_back(id);
            }
        }
    }
    for (const std::uint64_t id : collected) {
        m_activeRequests.erase(id);
    }
}

bool KRPathfindingService::isFinished(const ActiveRequest& active)
{
    return active.result.status == Complete || (active.request.preferWideTurns && active.result.hasBestDirection);
}

void KRPathfindingService::refineRequest(ActiveRequest& active, int rayBudget) const
{
    if (!active.directTested && active.raysThisFrame < rayBudget) {
        castStraightRay(active);
    }
    castAlternatives(active, rayBudget);
    PathResult& result = active.result;
    if (active.triedHeadings.size() >= kHeadingsForCompletion && result.status <= Direction &&
        (result.hasBestDirection || result.directClear)) {
        result.status = Complete;
    }
    if (active.framesActive >= kFallbackFrames && !result.hasBestDirection && active.bestCandidateDistance > 16.0f) {
        result.bestDirection = active.bestCandidateDirection;
        result.hasBestDirection = true;
        result.target = active.request.start + active.bestCandidateDirection * (0.7f * active.bestCandidateDistance);
        result.heading = std::atan2(active.bestCandidateDirection.x, active.bestCandidateDirection.z);
        result.message = "Best available direction: " + std::to_string(active.bestCandidateDistance) + " units clear";
    }
}

void KRPathfindingService::castStraightRay(ActiveRequest& active) const
{
    const PathRequest& request = active.request;
    PathResult& result = active.result;
    const float d = horizontalDistance(request.start, request.goal);
    const glm::vec3 dir = d > 0.01f ? unitToward(request.start, request.goal) : glm::vec3(0.0f, 0.0f, 1.0f);
    const VisionResult ray = castVisionRay(request.start, dir, std::min(request.maxRayDistance, d),
                                           kRequestHeightTolerance, request.bodySize, request.objectIgnoreSize);
    ++active.raysThisFrame;
    ++result.raysCast;
    result.directClear = ray.clear;
    result.directClearDistance = ray.distance;
    if (ray.clear) {
        result.status = Direction;
        result.target = request.goal;
        result.heading = std::atan2(dir.x, dir.z);
        result.message = "Direct path clear";
        result.segments = {RouteSegment{request.start, request.goal, d, ray.distance, true}};
    } else {
        active.bestCandidateDistance = ray.distance;
        active.bestCandidateDirection = dir;
        result.message = "Direct path blocked at " + std::to_string(ray.distance) + " units";
    }
    active.directTested = true;
}

void KRPathfindingService::castAlternatives(ActiveRequest& active, int rayBudget) const
{
    const PathRequest& request = active.request;
    PathResult& result = active.result;
    if (!active.directTested || result.directClear) {
        return;
    }
    const float base = result.heading;
    const auto& offsets = request.preferWideTurns ? kWideTurnOffsets : kNarrowTurnOffsets;
    for (std::size_t i = 0; i < offsets.size() && active.raysThisFrame < rayBudget; ++i) {
        const float heading = base + offsets[i] * kDegrees;
        const bool tried = std::any_of(active.triedHeadings.begin(), active.triedHeadings.end(),
                                       [heading](float other) { return std::abs(other - heading) < kSameHeading; });
        if (tried) {
            continue;
        }
        active.triedHeadings.push_back(heading);
        const glm::vec3 direction = headingDirection(heading);
        const VisionResult ray = castVisionRay(request.start, direction, request.maxRayDistance,
                                               kRequestHeightTolerance, request.bodySize, request.objectIgnoreSize);
        ++active.raysThisFrame;
        ++result.raysCast;
        active.rays.push_back(ray);
        if (ray.distance <= active.bestCandidateDistance) {
            continue;
        }
        active.bestCandidateDistance = ray.distance;
        active.bestCandidateDirection = direction;
        result.bestDirection = direction;
        result.hasBestDirection = true;
        if (ray.distance >= 0.5f * request.maxRayDistance) {
            result.target = request.start + direction * (0.8f * ray.distance);
            result.target.y = request.start.y;
            result.heading = heading;
            result.status = Direction;
            result.message = "Found clear alternate at " + std::to_string(offsets[i]) + " deg";
        }
    }
}

// ---- the route cache ----

const KRPathfindingService::CachedRoute* KRPathfindingService::freshMatch(const glm::vec3& start,
                                                                          const glm::vec3& goal) const
{
    for (const CachedRoute& route : m_cachedRoutes) {
        if (m_now - route.storedAt <= cacheLifetime && distance3(route.start, start) < cacheMatchRadius &&
            distance3(route.goal, goal) < cacheMatchRadius) {
            return &route;
        }
    }
    return nullptr;
}

const KRPathfindingService::CachedRoute* KRPathfindingService::findCachedRoute(const glm::vec3& start,
                                                                               const glm::vec3& goal) const
{
    std::lock_guard lock(m_mutex);
    return freshMatch(start, goal);
}

void KRPathfindingService::cacheRoute(const glm::vec3& start, const glm::vec3& goal, const PathResult& result)
{
    if (result.status < Direction) {
        return;
    }
    for (CachedRoute& route : m_cachedRoutes) {
        if (distance3(route.start, start) < cacheMatchRadius && distance3(route.goal, goal) < cacheMatchRadius) {
            route.result = result;
            route.storedAt = m_now;
            ++route.useCount;
            return;
        }
    }
    m_cachedRoutes.push_back({start, goal, result, m_now, 1});
    if (m_cachedRoutes.size() > maxCachedRoutes) {
        std::stable_sort(m_cachedRoutes.begin(), m_cachedRoutes.end(),
                         [](const CachedRoute& a, const CachedRoute& b) { return a.storedAt > b.storedAt; });
        m_cachedRoutes.resize(trimmedCachedRoutes);
    }
}

void KRPathfindingService::cleanCache()
{
    std::erase_if(m_cachedRoutes, [this](const CachedRoute& route) { return m_now - route.storedAt > cacheLifetime; });
}

// ---- vision queries ----

bool KRPathfindingService::tileOutsideMap(const glm::vec3& point) const
{
    const int x = tileOf(point.x), z = tileOf(point.z);
    return x < 0 || z < 0 || x >= m_map->getWidth() || z >= m_map->getHeight();
}

KRPathfindingService::VisionResult KRPathfindingService::blockedAt(int sample, const glm::vec3& point,
                                                                   BlockReason reason) const
{
    return VisionResult{false, static_cast<float>(sample - 1) * rayStep, point, reason};
}

KRPathfindingService::VisionResult KRPathfindingService::castVisionRay(const glm::vec3& origin,
                                                                       const glm::vec3& direction, float maxDistance,
                                                                       float heightTolerance, float bodySize,
                                                                       float objectIgnoreSize) const
{
    const float ceiling = m_map->getHeightAtWorldPosition(origin) + heightTolerance;
    const int samples = std::min(std::max(static_cast<int>(std::floor(maxDistance / rayStep)), 1), kMaxSamples);
    const bool objectsBlock = m_navData && !shouldIgnoreStaticObjectTileBlocking(bodySize, objectIgnoreSize);
    const glm::vec3 step{direction.x * rayStep, 0.0f, direction.z * rayStep};
    float previousGround = 0.0f;
    for (int k = 1; k <= samples; ++k) {
        const glm::vec3 point = origin + step * static_cast<float>(k);
        const float ground = m_map->getHeightAtWorldPosition(point);
        const int tileX = tileOf(point.x), tileZ = tileOf(point.z);
        if (ground > ceiling || tileOutsideMap(point)) {
            return blockedAt(k, point, Terrain);
        }
        if (objectsBlock && m_navData->isObjectBlocked(tileX, tileZ)) {
            return blockedAt(k, point, ObjectTile);
        }
        if (m_map->getGroundAngleAt(tileX, tileZ) > kMaxGroundAngle ||
            (k >= 2 && std::abs(ground - previousGround) > kMaxStep)) {
            return blockedAt(k, point, Terrain);
        }
        previousGround = ground;
    }
    return VisionResult{true, maxDistance, glm::vec3(0.0f), NotBlocked};
}

KRPathfindingService::VisionResult KRPathfindingService::checkVision(const glm::vec3& from, const glm::vec3& to,
                                                                     float heightTolerance) const
{
    const float d = horizontalDistance(from, to);
    if (d < 0.01f) {
        return VisionResult{true, 0.0f, glm::vec3(0.0f), NotBlocked};
    }
    return castVisionRay(from, unitToward(from, to), d, heightTolerance, 0.0f, kVisionIgnoreSize);
}

float KRPathfindingService::getClearDistance(const glm::vec3& origin, float heading, float maxDistance,
                                             float heightTolerance) const
{
    return castVisionRay(origin, headingDirection(heading), maxDistance, heightTolerance, 0.0f, kVisionIgnoreSize)
        .distance;
}

float KRPathfindingService::findBestEscapeHeading(const glm::vec3& origin, float heading, float maxDistance,
                                                  float heightTolerance) const
{
    float best = heading + kPi;
    float bestDistance = 0.0f;
    for (const float offset : kEscapeOffsets) {
        const float candidate = heading + offset * kDegrees;
        const float distance = getClearDistance(origin, candidate, maxDistance, heightTolerance);
        if (distance <= bestDistance) {
            continue;
        }
        best = candidate;
        bestDistance = distance;
        if (distance > 0.75f * maxDistance) {
            break;
        }
    }
    return reducedAngle(best);
}

KRPathfindingService::VisionConeResult KRPathfindingService::checkVisionCone(const glm::vec3& origin, float heading,
                                                                             float spread, float maxDistance,
                                                                             float heightTolerance,
                                                                             float bodyRadius) const
{
    const std::array<float, 5> angles{heading, heading - spread / 2.0f, heading + spread / 2.0f, heading - spread,
                                      heading + spread};
    VisionConeResult cone;
    cone.bestHeading = heading;
    cone.minClear = maxDistance;
    float longest = 0.0f;
    float total = 0.0f;
    for (const float angle : angles) {
        const glm::vec3 direction = headingDirection(angle);
        VisionResult ray = castVisionRay(origin, direction, maxDistance, heightTolerance, bodyRadius, kVisionIgnoreSize);
        if (bodyRadius > 0.0f) {
            const glm::vec3 side{-std::cos(angle) * bodyRadius, 0.0f, std::sin(angle) * bodyRadius};
            for (const glm::vec3& start : {origin + side, origin - side}) {
                const VisionResult parallel =
                    castVisionRay(start, direction, maxDistance, heightTolerance, bodyRadius, kVisionIgnoreSize);
                ray.distance = std::min(ray.distance, parallel.distance);
                ray.clear = ray.clear && parallel.clear;
            }
        }
        if (!ray.clear || ray.distance < 0.9f * maxDistance) {
            ++cone.blockedRays;
        }
        if (ray.distance > longest) {
            longest = ray.distance;
            cone.bestHeading = angle;
        }
        cone.minClear = std::min(cone.minClear, ray.distance);
        total += ray.distance;
    }
    cone.bestHeading = reducedAngle(cone.bestHeading);
    cone.maxClear = longest;
    cone.averageClear = total / static_cast<float>(angles.size());
    cone.anyBlocked = cone.blockedRays > 0;
    return cone;
}

bool KRPathfindingService::isTerrainBlocking(const glm::vec3& position, float tolerance) const
{
    return m_map->getHeightAtWorldPosition(position) > position.y + tolerance;
}

bool KRPathfindingService::isPositionValid(const glm::vec3& position, float bodySize, bool avoidWater,
                                           float objectIgnoreSize) const
{
    const int x = tileOf(position.x), z = tileOf(position.z);
    if (!m_map || x < 0 || z < 0 || x >= m_map->getWidth() || z >= m_map->getHeight()) {
        return false;
    }
    if (!m_navData) {
        return true;
    }
    if (!m_navData->isWalkableIgnoringDanger(x, z)) {
        return false;
    }
    if (bodySize < objectIgnoreSize && m_navData->isObjectBlocked(x, z)) {
        return false;
    }
    return !(avoidWater && m_navData->hasWater(x, z));
}

bool KRPathfindingService::shouldIgnoreStaticObjectTileBlocking(float bodySize, float objectIgnoreSize) const
{
    return bodySize >= objectIgnoreSize;
}
