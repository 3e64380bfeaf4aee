#include "physics/KRHunterRagdoll.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr float kReferenceMass = 80.0f;
constexpr float kHunterHeight = 14.5f;

// Pushes along a horizontal direction, +Z when it is too short to tell.
glm::vec2 horizontalOr(const glm::vec2& direction)
{
    return glm::length(direction) < 0.001f ? glm::vec2(0.0f, 1.0f) : glm::normalize(direction);
}

} // namespace

float KRHunterRagdoll::Tuning::massFromHeight(float height)
{
    const float s = std::max(height / kHunterHeight, 0.05f);
    return kReferenceMass * s * s * s;
}

KRHunterRagdoll::Tuning KRHunterRagdoll::Tuning::forCreature(float mass, float size)
{
    const float m = std::max(mass, 1.0f);
    const float s = size;
    const float l = std::clamp((std::log2(std::max(m / kReferenceMass, 0.05f)) + 1.0f) / 4.6f, 0.0f, 1.0f);
    const float h = std::clamp(0.5f * std::log10(std::max(m / kReferenceMass, 1.0f)), 0.0f, 1.0f);
    const float c = std::clamp(std::sqrt(kReferenceMass / m), 0.05f, 3.0f);

    Tuning t;
    t.mass = m;
    t.jointSwing = 0.5f - 0.3f * l;
    t.jointTwist = 0.25f - 0.15f * l;
    t.spineSwingMin = 0.18f - 0.14f * l;
    t.spineTwistMin = 0.1f - 0.07f * l;
    t.headSwing = 0.35f - 0.2f * l;
    t.headTwist = 0.2f - 0.12f * l;
    t.headAngularDamping = 0.9f + 0.07f * l;
    t.legSwing = 0.3f - 0.24f * l;
    t.legTwist = 0.12f - 0.09f * l;
    t.legAngularDamping = 0.9f + 0.07f * l;
    t.footAngularDamping = std::max(0.9f + 0.07f * l, 0.95f);
    t.linearDamping = 0.35f + 0.25f * l;
    t.angularDamping = 0.9f + 0.07f * l;
    t.jointSpinDamping = 16.0f + 24.0f * l;
    t.friction = 0.8f + 0.15f * h;
    t.restitution = 0.0f;
    t.shotImpulse = 5.0f * c;
    t.overkillImpulse = 110.0f * c;
    t.overkillBudget = 60.0f * c;
    t.groundRadius = std::max(4.0f * s, 56.0f);
    t.groundSpacing = std::max(s / 8.0f, 4.0f);
    t.maxRadius = std::max(0.3f * s, 3.0f);
    t.useHulls = true;
    t.creaturePlan = true;
    t.slideDistance = std::max(s / 4.0f, 4.0f);
    t.earlyPeriod = s / 5.0 + 12.0;
    return t;
}

void KRHunterRagdoll::Tuning::applyHold(const KRVictimHoldSpec& spec)
{
    holdFollowRate = spec.anchorFollowRate;
    holdMaxSpeed = spec.anchorMaxSpeed;
    holdSmoothing = spec.anchorSmoothing;
    holdStiffness = spec.anchorPull;
    holdLinearDamping = spec.heldLinearDamping;
    holdAngularDamping = spec.heldAngularDamping;
    releaseCarry = spec.releaseFling;
}

KRHunterRagdoll::Hit KRHunterRagdoll::Hit::bite(const glm::vec3& striker, const glm::vec3& victim, float damage,
                                                const glm::vec3& strikerVelocity, const KRBlowSpec& blow)
{
    const glm::vec2 d = horizontalOr({victim.x - striker.x, victim.z - striker.z});
    Hit hit;
    hit.point = victim + glm::vec3(0.0f, 9.0f, 0.0f);
    hit.direction = {d.x, 0.25f, d.y};
    hit.strength = std::clamp(1.8f * damage + 40.0f, 60.0f, 150.0f);
    hit.strikerVelocity = strikerVelocity;
    hit.blow = blow;
    return hit;
}

KRHunterRagdoll::Hit KRHunterRagdoll::Hit::collapse(const glm::vec3& position, const glm::vec3& heading)
{
    const glm::vec2 d = horizontalOr({heading.x, heading.z});
    Hit hit;
    hit.point = position + glm::vec3(0.0f, 9.0f, 0.0f);
    hit.direction = glm::normalize(glm::vec3(0.5f * d.x, -0.85f, 0.5f * d.y));
    hit.strength = 25.0f;
    return hit;
}

KRHunterRagdoll::KRHunterRagdoll(const Tuning& startTuning) : tuning(startTuning) {}

KRHunterRagdoll::~KRHunterRagdoll() = default;

void KRHunterRagdoll::update(double now)
{
    if (live && windowStart < 0.0) {
        windowStart = now;
    }
}

bool KRHunterRagdoll::anchorTo(AnchorPart, const glm::vec3& target, const KRVictimHoldSpec* spec)
{
    if (!live || held) {
        return false;
    }
    if (spec) {
        tuning.applyHold(*spec);
    }
    anchorTarget = target;
    held = true;
    return true;
}

void KRHunterRagdoll::moveAnchor(const glm::vec3& target, float dt)
{
    if (!live || !held) {
        return;
    }
    const float step = dt > 0.0f ? dt : 0.001f;
    const float follow = tuning.holdSmoothing > 0.0f ? 1.0f - std::exp(-step / tuning.holdSmoothing) : 1.0f;
    anchorTarget += (target - anchorTarget) * follow;
}

void KRHunterRagdoll::releaseAnchor()
{
    if (!held) {
        return;
    }
    held = false;
    windowStart = -1.0;
}

void KRHunterRagdoll::removeFromWorld()
{
    if (!live) {
        return;
    }
    scuffs.clear();
    releaseAnchor();
    live = false;
}
