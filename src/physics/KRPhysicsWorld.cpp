#include "physics/KRPhysicsWorld.h"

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
