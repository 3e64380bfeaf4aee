// The creature's body: its box and the questions other code asks of it (is a point inside, in
// the head's half), and its presence in the physics world: hit zones that follow the pose and a
// box blocker that keeps the hunter out. The blocker is moved from the creature's AI worker
// through the world's queue, which the main thread flushes.
#include "ai/KRClassicAIController.h"

#include "ai/KRAIHitZoneManager.h"
#include "ai/KRHeading.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "physics/KRPhysicsWorld.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

namespace {

constexpr float kBodyModelToWorld = 0.0625f;
constexpr float kBlockerOnTiles = 24.0f;
constexpr float kBlockerOffTiles = 32.0f;
constexpr float kDeadBlockerRaise = 0.4f;
constexpr float kSmallestBlockerHalf = 1.5f;
constexpr float kShortestBlockerSide = 0.5f;
constexpr float kStandingHeightTiles = 0.90625f;

struct LocalOffset {
    float lateral = 0.0f;
    float longitudinal = 0.0f;
};

} // namespace

void KRClassicAIController::initializeCollision(KRPhysicsWorld* world)
{
    if (!world) return;
    hitZones = std::make_unique<KRAIHitZoneManager>();
    std::optional<MeshAabb> bounds;
    if (geometry) {
        const auto rest = geometry->GetRestPoseBounds();
        bounds = MeshAabb{rest.first, rest.second};
    }
    hitZones->setupHitZones(config.name, config.scale, bounds ? &*bounds : nullptr, config.hitRadius, config.hitHeight,
                            config.hitCenterY);
    world->registerAIHitZoneManager(hitZones.get(), this);
    if (blockerId == 0) createBodyBlocker(world);
    physicsWorld = world;
}

void KRClassicAIController::createBodyBlocker(KRPhysicsWorld* world)
{
    const float size = config.scale * kBodyModelToWorld;
    glm::vec3 half{0.0f};
    if (geometry) {
        const auto rest = geometry->GetRestPoseBounds();
        const glm::vec3 extent = (rest.second - rest.first) * size;
        half = {extent.x * 0.48f, extent.y * 0.5f, extent.z * 0.48f};
    }
    if (!geometry || half.x < kShortestBlockerSide || half.z < kShortestBlockerSide) {
        const float across = std::max(kSmallestBlockerHalf, config.hitRadius * size * 0.35f);
        half = {across, std::max(across, config.hitHeight * size * 0.5f), across};
    }
    std::cout << "[AI] '" << config.name << "' blocker half-extents " << half.x << "," << half.y << "," << half.z
              << "\n";
    blockerId = world->createAIBodyBlocker(half, position);
    blockerActive = blockerId != 0;   // made in the scene: the first update far from players takes it out
    blockerHeight = 2.0f * half.y;
    blockerWiderThanLong = half.x > half.z;
}

void KRClassicAIController::updateCollisionTransform()
{
    if (!hitZones) return;
    std::array<float, 6> box{};
    const bool posed = getAnimationAABB(box);
    const MeshAabb bounds{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
    hitZones->updateHitZones(position, alpha + KRHeading::kPi, glm::vec3(config.scale * kBodyModelToWorld), dead,
                             config.hitRadius, 0.3f * config.hitCenterY, posed ? &bounds : nullptr,
                             std::max(std::fabs(beta), std::fabs(gamma)));
    moveBodyBlocker();
}

void KRClassicAIController::moveBodyBlocker()
{
    if (blockerId == 0 || !physicsWorld) return;
    if (!blockerActive && nearestPlayerTiles <= kBlockerOnTiles) blockerActive = true;
    if (blockerActive && nearestPlayerTiles > kBlockerOffTiles) {
        blockerActive = false;
        physicsWorld->updateAIBodyBlocker(blockerId, position, alpha + KRHeading::kPi, false);
    }
    if (!blockerActive) return;
    if (blockerGeometry != geometry.get()) {
        blockerGeometry = geometry.get();
        blockerHalfHeight = 1.0f;
        if (geometry) {
            const auto rest = geometry->GetRestPoseBounds();
            blockerHalfHeight = (rest.second.y - rest.first.y) * config.scale * kBodyModelToWorld * 0.5f;
        }
    }
    const float raise = dead ? kDeadBlockerRaise * blockerHalfHeight : blockerHalfHeight;
    physicsWorld->updateAIBodyBlocker(blockerId, position + glm::vec3(0.0f, raise, 0.0f), alpha + KRHeading::kPi,
                                      true);
}

void KRClassicAIController::cleanupCollision(KRPhysicsWorld* world)
{
    if (!world) return;
    world->destroyAIBodyBlocker(blockerId);
    blockerId = 0;
    physicsWorld = nullptr;
    world->unregisterAIHitZoneManager(hitZones.get());
    hitZones.reset();
}

void KRClassicAIController::getWorldAABB(glm::vec3& lo, glm::vec3& hi) const
{
    if (!geometry) {
        lo = position - glm::vec3(1.0f);
        hi = position + glm::vec3(1.0f);
        return;
    }
    const auto rest = geometry->GetRestPoseBounds();
    const float size = config.scale * kBodyModelToWorld;
    lo = position + rest.first * size;
    hi = position + rest.second * size;
}

void KRClassicAIController::getContactBoxLocal(glm::vec3& lo, glm::vec3& hi) const
{
    std::array<float, 6> box{};
    if (getAnimationAABB(box)) {
        const float size = config.scale * kBodyModelToWorld;
        lo = glm::vec3(box[0], box[1], box[2]) * size;
        hi = glm::vec3(box[3], box[4], box[5]) * size;
        return;
    }
    getWorldAABB(lo, hi);
    lo -= position;
    hi -= position;
}

float KRClassicAIController::getBodyTopY() const
{
    std::array<float, 6> box{};
    if (getAnimationAABB(box)) return position.y + box[4] * config.scale * kBodyModelToWorld;
    return position.y + bodyTopHeight;
}

glm::vec2 KRClassicAIController::getBodyCentreXZ() const
{
    const float turn = alpha + KRHeading::kPi;
    return {position.x + bodyCentreOffset * std::sin(turn), position.z + bodyCentreOffset * std::cos(turn)};
}

namespace {

LocalOffset localOffsetOf(const glm::vec3& point, const glm::vec3& origin, float heading)
{
    const float turn = heading + KRHeading::kPi;
    const float dx = point.x - origin.x, dz = point.z - origin.z;
    return {dx * std::cos(turn) - dz * std::sin(turn), dx * std::sin(turn) + dz * std::cos(turn)};
}

} // namespace

bool KRClassicAIController::isBodyInsideAABB(const glm::vec3& point, float margin) const
{
    glm::vec3 lo, hi;
    getContactBoxLocal(lo, hi);
    const LocalOffset offset = localOffsetOf(point, position, alpha);
    const float rise = point.y - position.y;
    return offset.lateral >= lo.x && offset.lateral <= hi.x && offset.longitudinal >= lo.z &&
           offset.longitudinal <= hi.z && rise >= lo.y && rise <= hi.y + std::max(margin, 0.0f);
}

bool KRClassicAIController::isBodyInStrikingHalf(const glm::vec3& point, float margin) const
{
    if (!isBodyInsideAABB(point, margin)) return false;
    glm::vec3 lo, hi;
    getContactBoxLocal(lo, hi);
    return localOffsetOf(point, position, alpha).longitudinal <= (lo.z + hi.z) * 0.5f;
}

glm::vec3 KRClassicAIController::getEatAnimHeadPosition() const
{
    std::array<float, 6> box{};
    bool found = getAnimationAABB(box);
    if (!found && model) {
        if (const auto clip = model->findAnimation(config.eatAnim)) {
            box = clip->getInterpolatedBounds(0, 0, 0.0f);
            found = true;
        }
    }
    if (!found) return position;
    const float size = config.scale * kBodyModelToWorld;
    const float turn = alpha + KRHeading::kPi;
    const float c = std::cos(turn), s = std::sin(turn);
    float reach = std::numeric_limits<float>::lowest();
    for (const float x : {box[0] * size, box[3] * size}) {
        for (const float z : {box[2] * size, box[5] * size}) {
            const glm::vec2 corner{x * c + z * s, -x * s + z * c};
            reach = std::max(reach, glm::dot(corner, lookDirection));
        }
    }
    return {position.x + lookDirection.x * reach, position.y, position.z + lookDirection.y * reach};
}

bool KRClassicAIController::isPointInsideAABB(const glm::vec3& point) const
{
    std::array<float, 6> box{};
    if (!getAnimationAABB(box)) {
        glm::vec3 lo, hi;
        getWorldAABB(lo, hi);
        return glm::all(glm::greaterThanEqual(point, lo)) && glm::all(glm::lessThanEqual(point, hi));
    }
    const float size = config.scale * kBodyModelToWorld;
    const float turn = alpha + KRHeading::kPi;
    const float c = std::cos(turn), s = std::sin(turn);
    glm::vec2 lo{std::numeric_limits<float>::max()}, hi{std::numeric_limits<float>::lowest()};
    for (const float x : {box[0] * size, box[3] * size}) {
        for (const float z : {box[2] * size, box[5] * size}) {
            // The inverse of the local offset: a body corner placed in the world.
            const glm::vec2 corner{x * c + z * s, -x * s + z * c};
            lo = glm::min(lo, corner);
            hi = glm::max(hi, corner);
        }
    }
    const float dx = point.x - position.x, dz = point.z - position.z;
    const float headroom = map ? kStandingHeightTiles * map->getTileLength() : 14.5f;
    const float rise = point.y - position.y;
    return dx >= lo.x && dx <= hi.x && dz >= lo.y && dz <= hi.y && rise >= box[1] * size &&
           rise <= box[4] * size + headroom;
}
