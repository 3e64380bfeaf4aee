// The query scene of a loaded map: static bodies that stop shots and movement, each tagged
// with a collision-object record that ray results carry. Never stepped; it only answers queries.
#pragma once
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "physics/KRPhysicsScene.h"

class KRAIHitZoneManager;
class KRClassicAIController;
class KRWorldModel;

class KRPhysicsWorld {
public:
    static constexpr std::uint32_t kInvalidBody = KRPhysicsScene::kInvalidBody;

    // Collision groups of the bodies and queries of this world.
    static constexpr std::uint16_t kStaticGroup = 0x02;      // static props and static objects
    static constexpr std::uint16_t kShotRayGroup = 0x08;     // rays of shots
    static constexpr std::uint16_t kShotRayMask = 0x46;
    static constexpr std::uint16_t kPlayerProbeGroup = 0x10; // the hunter's movement and floor probes
    static constexpr std::uint16_t kAIBlockerGroup = 0x20;   // creature body blockers, seen by the hunter only
    static constexpr std::uint16_t kAIBlockerMask = 0x10;
    static constexpr float kShotRayReach = 480.0f;

    struct StaticBox {
        glm::vec3 center{0.0f};
        glm::vec3 halfExtent{0.0f};
    };

    // What a body stands for.
    struct CollisionObjectInfo {
        std::int32_t kind = 0;           // 1 a world object of any origin, 2 the water surface
        std::int32_t modelIndex = -1;    // static objects: the instance's index within its entry
        std::int32_t instanceIndex = -1;
        std::string name;                // static objects: their material
        const KRWorldModel* model = nullptr;
        glm::vec3 position{0.0f};
    };

    struct RaycastResult {
        bool hit = false;
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f};
        std::uint32_t bodyId = kInvalidBody;
        float distance = std::numeric_limits<float>::max();
        CollisionObjectInfo object;
        std::int32_t triangleIndex = -1;
    };

    // Static bodies at the origin; each returns the body id or kInvalidBody when the shape
    // cannot be built. Masks arrive as the signed 16-bit values of their callers.
    std::uint32_t addStaticTriangles(const std::vector<glm::vec3>& corners, std::int16_t group, std::int16_t mask);
    std::uint32_t addStaticBox(const glm::vec3& center, const glm::vec3& halfExtents, std::int16_t group,
                               std::int16_t mask);
    std::uint32_t addStaticBoxes(const std::vector<StaticBox>& boxes, std::int16_t group, std::int16_t mask);
    void removeBody(std::uint32_t bodyId);
    std::size_t bodyCount() const;

    void registerCollisionObject(std::uint32_t bodyId, const CollisionObjectInfo& info);
    const CollisionObjectInfo* collisionObject(std::uint32_t bodyId) const;

    // A shot: the nearest body a ray of group 8 and mask 0x46 meets within 480 units.
    RaycastResult raycastObjects(const glm::vec3& from, const glm::vec3& to) const;
    // The nearest body the segment meets under the given group and mask.
    RaycastResult raycastNearest(const glm::vec3& from, const glm::vec3& to, std::uint16_t group,
                                 std::uint16_t mask) const;

    // A sphere of the radius swept straight down at (at.x, at.z) from top to bottom against the
    // static props (group 16, mask 0x02): on a hit, the contact's height, its normal and a token
    // (the body id plus 1) that is the same for every hit on one body. False without sweeping when
    // top is not above bottom; the outputs are untouched without a hit. Main thread.
    bool sweepForFloor(const glm::vec3& at, float top, float bottom, float radius, float& floorY, glm::vec3& normal,
                       std::uintptr_t* floorToken) const;

    // Creature hit zones (main thread). A manager is registered at most once; the world never owns
    // one and forgets it when it is unregistered.
    void registerAIHitZoneManager(KRAIHitZoneManager* manager, KRClassicAIController* controller);
    void unregisterAIHitZoneManager(KRAIHitZoneManager* manager);
    const std::vector<KRAIHitZoneManager*>& aiHitZoneManagers() const { return hitZoneManagers_; }
    // The creature behind a registered manager, null when none.
    KRClassicAIController* aiController(const KRAIHitZoneManager* manager) const;

    // Creature body blockers: boxes that keep the hunter's capsule out of creatures. A blocker is
    // made standing on the ground position; its handle is never 0 and never reused; 0 when none
    // was made. Creation and destruction run on the main thread.
    std::uint32_t createAIBodyBlocker(const glm::vec3& halfExtents, const glm::vec3& groundPosition);
    void destroyAIBodyBlocker(std::uint32_t handle);
    // Queues the blocker's new centre, yaw and presence in the scene, replacing a move queued
    // before it. Any thread; the scene is not touched until the flush.
    void updateAIBodyBlocker(std::uint32_t handle, const glm::vec3& center, float yaw, bool active);
    // Applies the queued moves. Main thread, once a frame after the creature AI.
    void flushAIBodyBlockers();
    struct AIBlockerState {
        glm::vec3 center{0.0f};
        float yaw = 0.0f;
        bool inWorld = false;
    };
    // Where the blocker's box stands in the scene now; none for an unknown handle.
    std::optional<AIBlockerState> aiBodyBlocker(std::uint32_t handle) const;

private:
    struct AIBlocker {
        std::uint32_t body = kInvalidBody;
        bool inWorld = true;
    };
    struct AIBlockerMove {
        glm::vec3 center{0.0f};
        float yaw = 0.0f;
        bool active = false;
    };

    KRPhysicsScene scene_;
    std::unordered_map<std::uint32_t, CollisionObjectInfo> collisionObjects_;
    std::vector<KRAIHitZoneManager*> hitZoneManagers_;
    std::map<const KRAIHitZoneManager*, KRClassicAIController*> controllerByManager_;
    std::mutex blockerMutex_;   // guards pendingBlockerMoves_; held by blocker creation and destruction
    std::unordered_map<std::uint32_t, AIBlockerMove> pendingBlockerMoves_;
    std::unordered_map<std::uint32_t, AIBlocker> blockers_;   // main thread only
    std::uint32_t nextBlockerHandle_ = 1;
};
