// The pose a model is drawn in, rebuilt on the CPU for hit tests (the same bend, twist and spine
// pitch as the shaders), ray tests against the posed triangles with hit zones, and the short flash
// and squash of a hit.
#include "world/core/KRGeometry.h"

#include "legacy/KRAnimation.h"
#include "platform/KRClock.h"
#include "platform/KRLogger.h"
#include "platform/KRProfiler.h"

#include <algorithm>
#include <cmath>
#include <ios>
#include <sstream>

#include <glm/geometric.hpp>

namespace {

constexpr float kTiny = 0.001f;
constexpr std::uint32_t kMortalFlag = 0x10;
constexpr double kFlashSeconds = 0.09;
constexpr double kSquashPeriod = 0.24;
constexpr double kSquashDecay = 0.09;

bool tiny(float value) { return std::abs(value) <= kTiny; }

float smooth(float t)
{
    const float c = std::clamp(t, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// Rotates (y, z) about (pivotY, pivotZ) by the angle.
glm::vec2 rotateAbout(float y, float z, float pivotY, float pivotZ, float angle)
{
    const float dy = y - pivotY, dz = z - pivotZ;
    const float c = std::cos(angle), s = std::sin(angle);
    return {pivotY + dy * c - dz * s, pivotZ + dy * s + dz * c};
}

float twistAngle(float height, float torso, float head, const glm::vec4& range)
{
    return torso * smooth((height - range.x) / std::max(range.y - range.x, 1.0f)) +
           head * smooth((height - range.z) / std::max(range.w - range.z, 1.0f));
}

glm::vec3 rotateAboutVertical(const glm::vec3& p, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c + p.z * s, p.y, p.z * c - p.x * s};
}

float flashCurve(double start, float strength, double elapsed)
{
    if (start < 0.0 || strength <= 0.0f) {
        return 0.0f;
    }
    const double u = elapsed / kFlashSeconds;
    if (u < 0.0) {
        return strength;
    }
    return u < 1.0 ? static_cast<float>((1.0 - u) * (1.0 - u)) * strength : 0.0f;
}

glm::vec3 squashCurve(double start, float strength, double elapsed)
{
    if (start < 0.0 || strength <= 0.0f) {
        return glm::vec3(0.0f);
    }
    const double d = std::max(elapsed, 0.0);
    const auto c = static_cast<float>(std::cos(d * 2.0 * 3.14159265358979 / kSquashPeriod) * std::exp(-d / kSquashDecay) * strength);
    if (std::abs(c) < 0.001f) {
        return glm::vec3(0.0f);
    }
    return {0.04f * c, -0.08f * c, 0.04f * c};
}

struct Intersection {
    int triangle;
    float distance;
};

void logIntersections(std::vector<Intersection> list, const std::vector<Vertex>& vertices,
                      const std::vector<std::uint32_t>& indices)
{
    std::sort(list.begin(), list.end(), [](const Intersection& a, const Intersection& b) { return a.distance < b.distance; });
    std::ostringstream line;
    line << "[Raycast] " << list.size() << " intersections: ";
    for (std::size_t i = 0; i < std::min<std::size_t>(list.size(), 5); ++i) {
        const std::uint32_t flags = vertices[indices[3 * list[i].triangle]].flags;
        line << "face" << list[i].triangle << "(d=" << list[i].distance << ",flg=0x" << std::hex << flags << std::dec
             << ((flags & kMortalFlag) ? ",MORTAL" : "") << ") ";
    }
    krConsoleLine() << line.str() << '\n';
}

} // namespace

glm::vec3 KRGeometry::ApplyBend(const glm::vec3& p, float bend, float pitch)
{
    glm::vec3 r = p;
    if (!tiny(bend)) {
        const float w = r.z > 0.0f ? std::min(r.z / 240.0f, 1.0f) : std::max(r.z / 380.0f, -1.0f);
        const float a = w * bend;
        const float x = r.x * std::cos(a) - r.z * std::sin(a);
        r.z = r.z * std::cos(a) + r.x * std::sin(a);
        r.x = x;
    }
    if (!tiny(pitch)) {
        const float w = r.z > 0.0f ? std::min(r.z / 240.0f, 1.0f) : 0.0f;
        const float a = w * pitch;
        const float y = r.y * std::cos(a) - r.z * std::sin(a);
        r.z = r.y * std::sin(a) + r.z * std::cos(a);
        r.y = y;
    }
    return r;
}

glm::vec3 KRGeometry::ApplyTwistAt(const glm::vec3& p, float height, float torso, float head, const glm::vec4& range)
{
    if (range.w <= range.x || (tiny(torso) && tiny(head))) {
        return p;
    }
    return rotateAboutVertical(p, twistAngle(height, torso, head, range));
}

glm::vec3 KRGeometry::ApplyTwist(const glm::vec3& p, float torso, float head, const glm::vec4& range)
{
    return ApplyTwistAt(p, p.y, torso, head, range);
}

glm::vec3 KRGeometry::ApplySpinePitch(const glm::vec3& p, float torso, float head, const glm::vec4& range,
                                      const glm::vec4& pivots)
{
    const float hipY = range.x, shoulderY = range.y, neckY = range.z, headY = range.w;
    if (headY <= hipY || (tiny(torso) && tiny(head))) {
        return p;
    }
    const float hipZ = pivots.x;
    const float a1 = torso * smooth((p.y - hipY) / std::max(shoulderY - hipY, 1.0f));
    const glm::vec2 torsoStage = rotateAbout(p.y, p.z, hipY, hipZ, a1);
    const glm::vec2 neck = rotateAbout(pivots.y, pivots.z, hipY, hipZ, torso);
    const float a2 = head * smooth((p.y - neckY) / std::max(headY - neckY, 1.0f));
    const glm::vec2 headStage = rotateAbout(torsoStage.x, torsoStage.y, neck.x, neck.y, a2);
    return {p.x, headStage.x, headStage.y};
}

glm::vec3 KRGeometry::applySpineTwist(const glm::vec3& p) const
{
    const glm::vec4 range = spineRange();
    const glm::vec3 q = ApplySpinePitch(p, -(pitchSign * torsoPitch), -(pitchSign * headPitch), range, spinePivots());
    if (spineHeadY <= spineHipY || (tiny(twistTorso) && tiny(twistHead))) {
        return q;
    }
    return rotateAboutVertical(q, twistAngle(p.y, twistTorso, twistHead, range));
}

void KRGeometry::ComputeAnimatedVerticesForHitDetectionWithBend(const std::weak_ptr<KRAnimation>& clipHandle, int frameA,
                                                                int frameB, float blend, float scale, float bend, float pitch)
{
    KRProfileScope scope("HitDetection_VertexCompute");
    const std::shared_ptr<KRAnimation> clip = clipHandle.lock();
    if (externalPose || !clip) {
        return;
    }
    {
        KRProfileScope animate("HitDetect_ApplyAnim");
        applyAnimFaceOrdered(clip->data(), clip->faces(), clip->getVertexCount(), frameA, frameB, blend, clip->getFrameCount());
    }
    KRProfileScope bendScope("HitDetect_ApplyBend");
    for (Vertex& vertex : vertices) {
        vertex.position = scale * applySpineTwist(ApplyBend(vertex.position, bend, pitch));
    }
}

void KRGeometry::ComputeAnimatedVerticesForHitDetection(const std::weak_ptr<KRAnimation>& clip, int frameA, int frameB,
                                                        float blend, float scale)
{
    ComputeAnimatedVerticesForHitDetectionWithBend(clip, frameA, frameB, blend, scale, bodyBend, pitchBend);
}

bool KRGeometry::ComputeAnimatedVerticesForHitDetectionFromCurrentPose(float scale, float bend, float pitch)
{
    const std::shared_ptr<KRAnimation> clip = animation.lock();
    if (!clip) {
        return false;
    }
    ComputeAnimatedVerticesForHitDetectionWithBend(clip, static_cast<int>(animationFrameA), static_cast<int>(animationFrameB),
                                                   animationBlend, scale, bend, pitch);
    return true;
}

TriangleRayHit KRGeometry::raycastTriangles(const glm::vec3& origin, const glm::vec3& dir, float maxDistance) const
{
    TriangleRayHit result;
    std::vector<Intersection> accepted;
    const std::size_t triangles = indices.size() / 3;
    for (std::size_t i = 0; i < triangles; ++i) {
        const glm::vec3& P = vertices[indices[3 * i]].position;
        const glm::vec3 e1 = vertices[indices[3 * i + 1]].position - P;
        const glm::vec3 e2 = vertices[indices[3 * i + 2]].position - P;
        const glm::vec3 pv = glm::cross(dir, e2);
        const float det = glm::dot(e1, pv);
        if (std::abs(det) < 1e-7f) {
            continue;
        }
        const float inv = 1.0f / det;
        const glm::vec3 tv = origin - P;
        const float u = inv * glm::dot(tv, pv);
        if (u < 0.0f || u > 1.0f) {
            continue;
        }
        const glm::vec3 qv = glm::cross(tv, e1);
        const float v = inv * glm::dot(dir, qv);
        if (v < 0.0f || u + v > 1.0f) {
            continue;
        }
        const float t = inv * glm::dot(e2, qv);
        if (!(t > 1e-7f && t < maxDistance)) {
            continue;
        }
        accepted.push_back({static_cast<int>(i), t});
        result = TriangleRayHit{};
        result.hit = true;
        result.distance = t;
        result.triangle = static_cast<int>(i);
        result.u = u;
        result.v = v;
        result.point = origin + dir * t;
        result.normal = glm::normalize(glm::cross(e1, e2));
        result.faceFlags = vertices[indices[3 * i]].flags;
        if (i < faceHitZones.size() && faceHitZones[i] < hitZoneDefs.size()) {
            const FaceHitZoneDef& zone = hitZoneDefs[faceHitZones[i]];
            result.zone = faceHitZones[i];
            result.zoneName = zone.name;
            result.damageMultiplier = zone.damageMultiplier;
            result.critical = zone.critical;
            result.mortal = zone.mortal;
        }
        maxDistance = t;
    }
    if (!accepted.empty()) {
        logIntersections(std::move(accepted), vertices, indices);
    }
    return result;
}

void KRGeometry::setFaceHitZones(std::vector<FaceHitZoneDef> defs, std::vector<std::uint8_t> zones)
{
    hitZoneDefs = std::move(defs);
    faceHitZones = std::move(zones);
}

float KRGeometry::hitFlashAt(double time) const
{
    return flashCurve(hitReactionStart, hitFlashStrength, time - hitReactionStart);
}

glm::vec3 KRGeometry::hitSquashAt(double time) const
{
    return squashCurve(hitReactionStart, hitSquashStrength, time - hitReactionStart);
}

void KRGeometry::registerHitReaction(float flash, float squash)
{
    const double now = krClockSeconds();
    const double elapsed = now - hitReactionStart;
    const float currentFlash = flashCurve(hitReactionStart, hitFlashStrength, elapsed);
    const float carry = elapsed >= 0.0 && hitReactionStart >= 0.0 ? 0.5f : 0.0f;
    hitReactionStart = now;
    hitFlashStrength = std::clamp(std::max(flash, 0.0f) + carry * currentFlash, 0.0f, 1.0f);
    const auto decayed = static_cast<float>(std::exp(-std::max(elapsed, 0.0) / kSquashDecay));
    hitSquashStrength = std::clamp(std::max(squash, 0.0f) + carry * decayed * hitSquashStrength, 0.0f, 1.5f);
}

KRRhiTopology KRGeometry::topologyFor(bool tessellated) const
{
    return tessellated && usesTessellation ? KRRhiTopology::Patches : KRRhiTopology::Triangles;
}
