// The creature's body: its box and the questions other code asks of it (is a point inside, in
// the head's half), and its presence in the physics world: hit zones that follow the pose and a
// box blocker that keeps the hunter out. The blocker is moved from the creature's AI worker
// through the world's queue, which the main thread flushes. A glTF body's zones and blocker follow
// its posed box along the world axes instead of turning with the heading.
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

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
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
    MeshAabb bounds;
    const bool hasBounds = restBounds(bounds.min, bounds.max);
    hitZones->setupHitZones(config.name, config.scale, hasBounds ? &bounds : nullptr, config.hitRadius,
                            config.hitHeight, config.hitCenterY);
    world->registerAIHitZoneManager(hitZones.get(), this);
    if (blockerId == 0) createBodyBlocker(world);
    physicsWorld = world;
}

bool KRClassicAIController::restBounds(glm::vec3& lo, glm::vec3& hi) const
{
    if (renderBackend) {
        glm::vec3 low{0.0f}, high{0.0f};
        renderBackend->getStaticBounds(low.x, low.y, low.z, high.x, high.y, high.z);
        if (glm::all(glm::greaterThan(high - low, glm::vec3(0.0f)))) {
            lo = low;
            hi = high;
            return true;
        }
    }
    if (!geometry) return false;
    const auto rest = geometry->GetRestPoseBounds();
    lo = rest.first;
    hi = rest.second;
    return true;
}

void KRClassicAIController::createBodyBlocker(KRPhysicsWorld* world)
{
    const float size = config.scale * kBodyModelToWorld;
    glm::vec3 lo{0.0f}, hi{0.0f}, half{0.0f};
    const bool hasBounds = restBounds(lo, hi);
    if (hasBounds) {
        const glm::vec3 extent = (hi - lo) * size;
        half = {extent.x * 0.48f, extent.y * 0.5f, extent.z * 0.48f};
    }
    if (!hasBounds || half.x < kShortestBlockerSide || half.z < kShortestBlockerSide) {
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
    glm::vec3 lo, hi;
    if (hasGltfBody() && gltfWorldBox(lo, hi)) {
        updateGltfHitZones(lo, hi);
    } else {
        std::array<float, 6> box{};
        const bool posed = getAnimationAABB(box);
        const MeshAabb bounds{{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
        hitZones->updateHitZones(position, alpha + KRHeading::kPi, glm::vec3(config.scale * kBodyModelToWorld), dead,
                                 config.hitRadius, 0.3f * config.hitCenterY, posed ? &bounds : nullptr,
                                 std::max(std::fabs(beta), std::fabs(gamma)));
    }
    moveBodyBlocker();
}

bool KRClassicAIController::gltfWorldBox(glm::vec3& lo, glm::vec3& hi) const
{
    MeshAabb box;
    if (!renderBackend ||
        !renderBackend->getAnimationAABB(currentAnimation, renderBackend->getAnimationFrameA(),
                                         renderBackend->getAnimationFrameB(), renderBackend->getAnimationBlend(), box)) {
        if (!restBounds(box.min, box.max)) return false;
    }
    const glm::mat4 placement = buildContactTransform();
    lo = glm::vec3(std::numeric_limits<float>::max());
    hi = glm::vec3(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 local{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                              (corner & 4) ? box.max.z : box.min.z, 1.0f};
        const glm::vec3 world{placement * local};
        lo = glm::min(lo, world);
        hi = glm::max(hi, world);
    }
    return true;
}

void KRClassicAIController::updateGltfHitZones(const glm::vec3& lo, const glm::vec3& hi)
{
    // The zones stand on the middle of the box's floor, unturned; the box is the world box itself.
    const glm::vec3 scale(config.scale * kBodyModelToWorld);
    const glm::vec3 base{(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f};
    const MeshAabb bounds{(lo - base) / scale, (hi - base) / scale};
    hitZones->updateHitZones(base, 0.0f, scale, dead, config.hitRadius, 0.3f * config.hitCenterY, &bounds, 0.0f);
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
        glm::vec3 lo, hi;
        if (restBounds(lo, hi)) blockerHalfHeight = (hi.y - lo.y) * config.scale * kBodyModelToWorld * 0.5f;
    }
    float yaw = 0.0f;
    const glm::vec3 centre = bodyBlockerCentre(yaw);
    physicsWorld->updateAIBodyBlocker(blockerId, centre, yaw, true);
}

glm::vec3 KRClassicAIController::bodyBlockerCentre(float& yaw) const
{
    glm::vec3 lo, hi;
    if (hasGltfBody() && gltfWorldBox(lo, hi)) {
        // Along the world axes, turned a quarter when the box's wider axis is no longer the one
        // the blocker was made with.
        const bool widerThanLong = hi.x - lo.x > hi.z - lo.z;
        yaw = widerThanLong == blockerWiderThanLong ? 0.0f : 0.5f * KRHeading::kPi;
        return {(lo.x + hi.x) * 0.5f, lo.y + blockerHalfHeight, (lo.z + hi.z) * 0.5f};
    }
    yaw = alpha + KRHeading::kPi;
    const float raise = dead ? kDeadBlockerRaise * blockerHalfHeight : blockerHalfHeight;
    return position + glm::vec3(0.0f, raise, 0.0f);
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
    glm::vec3 restLo, restHi;
    if (!restBounds(restLo, restHi)) {
        lo = position - glm::vec3(1.0f);
        hi = position + glm::vec3(1.0f);
        return;
    }
    const float size = config.scale * kBodyModelToWorld;
    lo = position + restLo * size;
    hi = position + restHi * size;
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
    const float reach = forwardReach(box);
    return {position.x + lookDirection.x * reach, position.y, position.z + lookDirection.y * reach};
}

float KRClassicAIController::forwardReach(const std::array<float, 6>& box) const
{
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
    return reach;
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
