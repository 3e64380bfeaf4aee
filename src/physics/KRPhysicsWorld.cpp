#include "physics/KRPhysicsWorld.h"

#include <algorithm>
#include <iostream>

#include <glm/geometric.hpp>

namespace {

constexpr float kShortestRay = 0.001f;

std::uint16_t bits(std::int16_t value)
{
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::uint32_t KRPhysicsWorld::addStaticTriangles(const std::vector<glm::vec3>& corners, std::int16_t group,
                                                 std::int16_t mask)
{
    return scene_.addStaticTriangles(corners, bits(group), bits(mask));
}

std::uint32_t KRPhysicsWorld::addStaticBox(const glm::vec3& center, const glm::vec3& halfExtents, std::int16_t group,
                                           std::int16_t mask)
{
    return addStaticBoxes({StaticBox{center, halfExtents}}, group, mask);
}

std::uint32_t KRPhysicsWorld::addStaticBoxes(const std::vector<StaticBox>& boxes, std::int16_t group, std::int16_t mask)
{
    std::vector<KRPhysicsScene::Box> sceneBoxes;
    sceneBoxes.reserve(boxes.size());
    for (const StaticBox& box : boxes) sceneBoxes.push_back({box.center, box.halfExtent});
    return scene_.addStaticBoxes(sceneBoxes, bits(group), bits(mask));
}

void KRPhysicsWorld::removeBody(std::uint32_t bodyId)
{
    if (bodyId == kInvalidBody) return;
    collisionObjects_.erase(bodyId);
    scene_.removeBody(bodyId);
}

std::size_t KRPhysicsWorld::bodyCount() const
{
    return scene_.bodyCount();
}

void KRPhysicsWorld::registerCollisionObject(std::uint32_t bodyId, const CollisionObjectInfo& info)
{
    if (bodyId != kInvalidBody) collisionObjects_[bodyId] = info;
}

const KRPhysicsWorld::CollisionObjectInfo* KRPhysicsWorld::collisionObject(std::uint32_t bodyId) const
{
    auto it = collisionObjects_.find(bodyId);
    return it == collisionObjects_.end() ? nullptr : &it->second;
}

KRPhysicsWorld::RaycastResult KRPhysicsWorld::raycastObjects(const glm::vec3& from, const glm::vec3& to) const
{
    const float length = glm::length(to - from);
    if (length < kShortestRay) return {};
    const glm::vec3 end = length > kShotRayReach ? from + (to - from) / length * kShotRayReach : to;
    return raycastNearest(from, end, kShotRayGroup, kShotRayMask);
}

KRPhysicsWorld::RaycastResult KRPhysicsWorld::raycastNearest(const glm::vec3& from, const glm::vec3& to,
                                                             std::uint16_t group, std::uint16_t mask) const
{
    RaycastResult result;
    const float length = glm::length(to - from);
    if (length < kShortestRay) return result;
    std::vector<KRPhysicsScene::Hit> hits;
    scene_.castRay(from, to, group, mask, hits);
    if (hits.empty()) return result;
    const KRPhysicsScene::Hit& nearest = hits.front();
    result.hit = true;
    result.point = nearest.point;
    result.normal = nearest.normal;
    result.bodyId = nearest.body;
    result.distance = length * nearest.fraction;
    result.triangleIndex = nearest.triangle;
    if (const CollisionObjectInfo* record = collisionObject(nearest.body)) {
        result.object = *record;
    } else {
        result.object.kind = 1;
        result.object.name = "Unknown Object";
    }
    return result;
}

bool KRPhysicsWorld::sweepForFloor(const glm::vec3& at, float top, float bottom, float radius, float& floorY,
                                   glm::vec3& normal, std::uintptr_t* floorToken) const
{
    if (!(top > bottom)) return false;
    std::vector<KRPhysicsScene::Hit> hits;
    scene_.castSphere({at.x, top, at.z}, {at.x, bottom, at.z}, radius, kPlayerProbeGroup, kStaticGroup, hits);
    if (hits.empty()) return false;
    const KRPhysicsScene::Hit& blocking = hits.front();
    floorY = blocking.point.y;
    normal = blocking.normal;
    if (floorToken) *floorToken = std::uintptr_t(blocking.body) + 1;
    return true;
}

void KRPhysicsWorld::registerAIHitZoneManager(KRAIHitZoneManager* manager, KRClassicAIController* controller)
{
    if (!manager || std::find(hitZoneManagers_.begin(), hitZoneManagers_.end(), manager) != hitZoneManagers_.end()) {
        return;
    }
    hitZoneManagers_.push_back(manager);
    controllerByManager_[manager] = controller;
}

void KRPhysicsWorld::unregisterAIHitZoneManager(KRAIHitZoneManager* manager)
{
    const auto found = std::find(hitZoneManagers_.begin(), hitZoneManagers_.end(), manager);
    if (found != hitZoneManagers_.end()) hitZoneManagers_.erase(found);
    controllerByManager_.erase(manager);
}

KRClassicAIController* KRPhysicsWorld::aiController(const KRAIHitZoneManager* manager) const
{
    const auto found = controllerByManager_.find(manager);
    return found == controllerByManager_.end() ? nullptr : found->second;
}

std::uint32_t KRPhysicsWorld::createAIBodyBlocker(const glm::vec3& halfExtents, const glm::vec3& groundPosition)
{
    std::lock_guard<std::mutex> lock(blockerMutex_);
    if (!(halfExtents.x > 0.0f) || !(halfExtents.z > 0.0f)) {
        std::cout << "[Physics] AI body blocker NOT created (half-extents " << halfExtents.x << "," << halfExtents.z
                  << ")\n";
        return 0;
    }
    const glm::vec3 center = groundPosition + glm::vec3(0.0f, halfExtents.y, 0.0f);
    const std::uint32_t body = scene_.addMovableBox(halfExtents, center, kAIBlockerGroup, kAIBlockerMask);
    if (body == kInvalidBody) return 0;
    const std::uint32_t handle = nextBlockerHandle_++;
    blockers_[handle] = {body, true};
    std::cout << "[Physics] AI body blocker half-extents " << halfExtents.x << "," << halfExtents.y << ","
              << halfExtents.z << "\n";
    return handle;
}

void KRPhysicsWorld::destroyAIBodyBlocker(std::uint32_t handle)
{
    if (handle == 0) return;
    std::lock_guard<std::mutex> lock(blockerMutex_);
    pendingBlockerMoves_.erase(handle);
    const auto found = blockers_.find(handle);
    if (found == blockers_.end()) return;
    scene_.removeBody(found->second.body);
    blockers_.erase(found);
}

void KRPhysicsWorld::updateAIBodyBlocker(std::uint32_t handle, const glm::vec3& center, float yaw, bool active)
{
    if (handle == 0) return;
    std::lock_guard<std::mutex> lock(blockerMutex_);
    pendingBlockerMoves_[handle] = {center, yaw, active};
}

void KRPhysicsWorld::flushAIBodyBlockers()
{
    std::unordered_map<std::uint32_t, AIBlockerMove> moves;
    {
        std::lock_guard<std::mutex> lock(blockerMutex_);
        moves.swap(pendingBlockerMoves_);
    }
    for (const auto& [handle, move] : moves) {
        const auto found = blockers_.find(handle);
        if (found == blockers_.end()) continue;
        AIBlocker& blocker = found->second;
        if (move.active) {
            scene_.moveBody(blocker.body, move.center, move.yaw);
            if (!blocker.inWorld) scene_.setInWorld(blocker.body, true);
            blocker.inWorld = true;
        } else if (blocker.inWorld) {
            scene_.setInWorld(blocker.body, false);
            blocker.inWorld = false;
        }
    }
}

std::optional<KRPhysicsWorld::AIBlockerState> KRPhysicsWorld::aiBodyBlocker(std::uint32_t handle) const
{
    const auto found = blockers_.find(handle);
    if (found == blockers_.end()) return std::nullopt;
    const KRPhysicsScene::Placement placed = scene_.placement(found->second.body);
    return AIBlockerState{placed.center, placed.yaw, found->second.inWorld};
}
