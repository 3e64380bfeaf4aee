#include "ai/KRCreatureRagdolls.h"

#include "ai/KRClassicAIController.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/assets/V2CarFile.h"
#include "physics/KRRagdollScuffDust.h"
#include "physics/KRRagdollWorld.h"
#include "platform/KRProfiler.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include <glm/geometric.hpp>

namespace {

constexpr float kModelToWorld = 0.0625f;
constexpr float kMassPerWeight = 80.0f;
constexpr float kHangingHeight = 1.0f;      // above the ground by more: caught in a tree
constexpr float kKnockOutStrength = 35.0f;
constexpr float kMaxThrowSpeed = 240.0f;
constexpr float kMinObstacleRadius = 48.0f;

void logRefusal(const KRClassicAIController& creature, const std::string& reason)
{
    std::cout << "[Ragdoll] " << creature.config.name << " (" << creature.getUniqueId()
              << ") keeps its death pose: " << reason << "\n";
}

// The vertical extent of the skeleton's joints in world units, at least 1.
float bodyHeight(const KRCarSkeleton& skeleton, float scale)
{
    float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
    for (const KRCarSkeleton::Bone& bone : skeleton.bones) {
        low = std::min(low, bone.joint.y);
        high = std::max(high, bone.joint.y);
    }
    const float extent = skeleton.bones.empty() ? 0.0f : (high - low) * kModelToWorld * scale;
    return std::max(extent, 1.0f);
}

} // namespace

std::uint64_t KRCreatureRagdolls::scuffKey(std::uint64_t creatureId)
{
    return (creatureId & 0x00FFFFFFFFFFFFFFull) | (std::uint64_t{3} << 56);
}

KRCreatureRagdolls::KRCreatureRagdolls(Dependencies dependencies) : deps(std::move(dependencies)) {}

KRCreatureRagdolls::~KRCreatureRagdolls() = default;

bool KRCreatureRagdolls::ready() const
{
    return deps.enabled && deps.world && deps.creatures && deps.groundHeight;
}

bool KRCreatureRagdolls::prepare(double now)
{
    KRProfileScope scope("Ragdoll_CreaturePrepare");
    if (!ready()) return false;
    std::unordered_set<std::uint64_t> seen;
    for (const std::unique_ptr<KRClassicAIController>& entry : *deps.creatures) {
        if (!entry) continue;
        KRClassicAIController& creature = *entry;
        const std::uint64_t id = creature.getUniqueId();
        seen.insert(id);
        if (bodies.count(id)) {
            keepTrackedBody(id, creature);
            continue;
        }
        if (!creature.dead) {
            refused.erase(id);
            continue;
        }
        if (waitsOrStays(creature, now)) continue;
        const bool hanging = creature.position.y > deps.groundHeight(creature.position.x, creature.position.z) + kHangingHeight;
        if (hanging || !start(creature, now)) refused.insert(id);
    }
    forgetUnseen(seen);
    return std::any_of(bodies.begin(), bodies.end(), [](const auto& tracked) {
        const KRHunterRagdoll* ragdoll = tracked.second.body->getRagdoll();
        return ragdoll && ragdoll->isLive();
    });
}

void KRCreatureRagdolls::keepTrackedBody(std::uint64_t id, KRClassicAIController& creature)
{
    Body& tracked = bodies[id];
    if (!creature.dead || tracked.creature != &creature) {
        dropBody(id);
        return;
    }
    KRHunterRagdoll* ragdoll = tracked.body->getRagdoll();
    if (!creature.takenByShip || !ragdoll || !ragdoll->isSettled()) return;
    ragdoll->removeFromWorld();
    if (!ragdoll->isLive()) creature.ragdollResting = true;
}

// Dead creatures that stay in their death pose for good, or wait for their death clip to end.
bool KRCreatureRagdolls::waitsOrStays(const KRClassicAIController& creature, double now) const
{
    if (refused.count(creature.getUniqueId()) || creature.takenByShip || creature.getRenderBackend() ||
        creature.inDeepWater || creature.behaviorType == BehaviorType::WATER_AMBIENT) {
        return true;
    }
    return !creature.knockedOut && !creature.deathClipEnded(now);
}

void KRCreatureRagdolls::dropBody(std::uint64_t id)
{
    if (deps.scuffDust) deps.scuffDust->forget(scuffKey(id));
    bodies.erase(id);
}

void KRCreatureRagdolls::forgetUnseen(const std::unordered_set<std::uint64_t>& seen)
{
    std::vector<std::uint64_t> gone;
    for (const auto& tracked : bodies)
        if (!seen.count(tracked.first)) gone.push_back(tracked.first);
    for (const std::uint64_t id : gone) dropBody(id);
    std::erase_if(refused, [&](std::uint64_t id) { return !seen.count(id); });
}

KRHunterRagdoll::Tuning KRCreatureRagdolls::tuningFor(const KRClassicAIController& creature, float height) const
{
    const float weight = creature.config.weight;
    const float mass = weight > 0.0f ? weight * kMassPerWeight : KRHunterRagdoll::Tuning::massFromHeight(height);
    return KRHunterRagdoll::Tuning::forCreature(mass, height);
}

// Where the body is struck: at its position, or by the blow that knocked it out, whose speed
// (capped) the body keeps and may slide on with.
KRHunterRagdoll::Hit KRCreatureRagdolls::hitFor(const KRClassicAIController& creature, KRHunterRagdoll::Tuning& tuning,
                                                float height) const
{
    KRHunterRagdoll::Hit hit;
    hit.point = creature.position;
    if (!creature.knockedOut) return hit;
    const glm::vec3 direction = creature.ragdollHitDirection;
    if (glm::dot(direction, direction) > 1e-6f) {
        hit.direction = glm::normalize(direction);
        hit.strength = kKnockOutStrength;
        hit.point = creature.ragdollHitPoint;
    }
    glm::vec3 velocity = creature.ragdollVelocity;
    const float speed = glm::length(velocity);
    if (speed > kMaxThrowSpeed) velocity *= kMaxThrowSpeed / speed;
    const float carried = std::min(speed, kMaxThrowSpeed);
    if (carried > 0.001f) {
        hit.velocity = velocity;
        tuning.maxStartSpeed = std::max(tuning.maxStartSpeed, carried);
        tuning.slideDistance = std::max({tuning.slideDistance, carried, 3.0f * height});
    }
    return hit;
}

// The last frame of the clip the creature plays; no pose when it has none.
KRHunterRagdollBody::Pose KRCreatureRagdolls::deathPose(const KRClassicAIController& creature) const
{
    const std::shared_ptr<KRAnimation> clip = creature.getModel()->findAnimation(creature.currentAnimation);
    if (!clip || clip->getFrameCount() <= 0) return {};
    return {clip, clip->getFrameCount() - 1};
}

void KRCreatureRagdolls::clearRagdolled(std::uint64_t id) const
{
    if (!deps.creatures) return;
    for (const std::unique_ptr<KRClassicAIController>& creature : *deps.creatures) {
        if (creature && creature->getUniqueId() == id) creature->ragdollDriven = false;
    }
}

bool KRCreatureRagdolls::start(KRClassicAIController& creature, double now)
{
    const std::shared_ptr<KRGeometry> geometry = creature.getGeometry();
    const std::shared_ptr<V2CarFile> model = creature.getModel();
    if (!geometry || !model || !deps.world) {
        logRefusal(creature, "no geometry or model");
        return false;
    }
    const KRCarSkeleton* skeleton = model->getSkeleton();
    if (!skeleton) {
        logRefusal(creature, "no recoverable skeleton");
        return false;
    }
    const float height = bodyHeight(*skeleton, creature.config.scale);
    KRHunterRagdoll::Tuning tuning = tuningFor(creature, height);
    const KRHunterRagdoll::Hit hit = hitFor(creature, tuning, height);
    std::vector<KRRagdollObstacle> obstacles;
    if (deps.obstaclesNear) obstacles = deps.obstaclesNear(creature.position, std::max(2.0f * height, kMinObstacleRadius));
    const KRHunterRagdollBody::Pose pose = creature.knockedOut ? KRHunterRagdollBody::Pose{} : deathPose(creature);

    const std::uint64_t id = creature.getUniqueId();
    std::string problem;
    std::unique_ptr<KRHunterRagdollBody> body = KRHunterRagdollBody::startOnGeometry(
        *deps.world, geometry, model, creature.currentAnimation, glm::vec3(0.0f), deps.groundHeight, hit, now,
        std::move(obstacles), pose.clip ? &pose : nullptr, tuning, [this, id] { clearRagdolled(id); }, &problem);
    if (!body) {
        logRefusal(creature, problem);
        return false;
    }
    if (bodies.count(id)) dropBody(id);
    creature.ragdollDriven = true;
    std::cout << "[Ragdoll] " << creature.config.name << " (" << id << ") lies down under physics: " << tuning.mass
              << " kg, " << height << " units tall\n";
    bodies[id] = Body{&creature, std::move(body)};
    return true;
}

void KRCreatureRagdolls::update(double now)
{
    KRProfileScope scope("Ragdoll_CreatureUpdate");
    std::vector<std::uint64_t> gone;
    for (auto& [id, tracked] : bodies) {
        if (!tracked.body->hasGeometry()) {
            gone.push_back(id);
            continue;
        }
        const KRHunterRagdoll* ragdoll = tracked.body->getRagdoll();
        const bool frozenBefore = ragdoll && !ragdoll->isLive();
        tracked.body->update(now);
        if (!frozenBefore && ragdoll && deps.scuffDust && deps.viewerPosition) {
            deps.scuffDust->onScuffs(scuffKey(id), ragdoll->getScuffs(), now, deps.viewerPosition());
        }
    }
    for (const std::uint64_t id : gone) dropBody(id);
}
