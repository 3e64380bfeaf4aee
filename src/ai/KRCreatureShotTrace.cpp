#include "ai/KRCreatureShotTrace.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRRaycastSceneVisualizer.h"
#include "ai/KRRaycastSnapshotFactory.h"
#include "combat/KRRewindAIPose.h"
#include "legacy/assets/V2CarFile.h"
#include "platform/DebugConfig.h"
#include "platform/KRClock.h"
#include "player/core/Transform.h"
#include "world/core/KRGeometry.h"

#include <iostream>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kModelUnitsPerWorldUnit = 16.0f;
constexpr std::uint32_t kMortalFaceFlag = 0x10;

void placeExternallyPosed(const KRClassicAIController& creature, const KRGeometry& geometry, KRCreaturePose& pose)
{
    pose.externalPose = true;
    pose.instance = geometry.GetWorldTransform(0);
    pose.instanceInverse = glm::inverse(pose.instance);
    pose.yaw = creature.getTransform().rotation.y - std::numbers::pi_v<float>;
    pose.modelYaw = pose.yaw + kPi;
}

void placeLiveAngles(const KRClassicAIController& creature, KRCreaturePose& pose)
{
    const glm::vec3 drawn = creature.getTransform().rotation;   // (pitch, yaw + π, −roll)
    pose.position = creature.position;
    pose.yaw = drawn.y - std::numbers::pi_v<float>;
    pose.pitch = drawn.x;
    pose.roll = -drawn.z;
}

void placeFrames(const KRClassicAIController& creature, const KRRewindAIPose* rewound, const KRGeometry& geometry,
                 KRCreaturePose& pose)
{
    if (rewound) {
        pose.frameA = rewound->frameA;
        pose.frameB = rewound->frameB;
        pose.blend = rewound->blend;
        pose.bend = rewound->bend;
        return;
    }
    std::shared_ptr<KRAnimation> clip;
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    if (geometry.getCurrentPose(clip, frameA, frameB, blend)) {
        pose.frameA = frameA;
        pose.frameB = frameB;
        pose.blend = blend;
    }
    pose.bend = creature.bodyBend;
}

// The transformed normal, made unit and turned back toward the segment's start.
glm::vec3 facingNormal(const glm::vec3& transformed, const glm::vec3& direction)
{
    const float length = glm::length(transformed);
    if (length < 1e-6f) return -direction;
    const glm::vec3 n = transformed / length;
    return glm::dot(n, direction) > 0.0f ? -n : n;
}

KRCreatureTraceHit traceExternallyPosed(const KRCreaturePose& pose, const glm::vec3& from, const glm::vec3& u, float L)
{
    KRCreatureTraceHit result;
    const glm::vec3 origin = glm::vec3(pose.instanceInverse * glm::vec4(from, 1.0f));
    const glm::vec3 v = glm::vec3(pose.instanceInverse * glm::vec4(u, 0.0f));
    const float m = glm::length(v);
    if (m < 1e-6f) return result;
    const TriangleRayHit cast = pose.geometry->raycastTriangles(origin, v / m, L * m);
    if (!cast.hit) return result;
    result.hit = true;
    result.triangle = cast;
    result.point = glm::vec3(pose.instance * glm::vec4(cast.point, 1.0f));
    result.normal = facingNormal(glm::vec3(pose.instance * glm::vec4(cast.normal, 0.0f)), u);
    result.distance = glm::distance(from, result.point);
    return result;
}

void logHit(const KRCreaturePose& pose, const TriangleRayHit& cast)
{
    std::cout << "[HitDetect] " << pose.creature->config.name << " face=" << cast.triangle
              << " mortal=" << ((cast.faceFlags & kMortalFaceFlag) ? "YES" : "no") << " CARhit=(" << cast.point.x << ","
              << cast.point.y << "," << cast.point.z << ")\n";
}

void recordDebugHit(const KRCreaturePose& pose, const glm::vec3& from, const glm::vec3& u, float L,
                    const TriangleRayHit& cast, const glm::vec3& point, float distance)
{
    KRRaycastSnapshotFactory::Capture capture;
    capture.rayOrigin = from;
    capture.rayDirection = u;
    capture.maxDistance = L;
    capture.position = pose.position;
    capture.yaw = pose.yaw;
    capture.pitch = pose.pitch;
    capture.roll = pose.roll;
    capture.scale = pose.scale;
    capture.frameA = pose.frameA;
    capture.frameB = pose.frameB;
    capture.blend = pose.blend;
    capture.animationName = pose.clip;
    capture.bodyBend = pose.bend;
    capture.pitchBend = pose.pitchBend;
    capture.hasHit = true;
    capture.worldHit = point;
    capture.localHit = cast.point;
    capture.normal = cast.normal;
    capture.distance = distance;
    capture.faceIndex = cast.triangle;
    capture.flags = cast.faceFlags;
    capture.u = cast.u;
    capture.v = cast.v;
    capture.captureTime = krClockSeconds();
    capture.characterName = pose.creature->config.name;
    capture.entityId = pose.creature->getUniqueId();
    const KRRaycastSceneSnapshot snapshot = KRRaycastSnapshotFactory::captureFromHit(capture);
    KRRaycastSceneVisualizer::queueSnapshot(snapshot);

    std::vector<glm::vec3> posed;
    posed.reserve(pose.geometry->GetVertices().size());
    for (const Vertex& vertex : pose.geometry->GetVertices()) posed.push_back(vertex.position);
    KRRaycastSceneVisualizer::MeshCapture mesh;
    mesh.modelVertices = &posed;
    mesh.indices = &pose.geometry->GetIndices();
    mesh.position = pose.position;
    mesh.yaw = pose.modelYaw;
    mesh.pitch = pose.pitch;
    mesh.roll = pose.roll;
    mesh.scale = kModelUnitsPerWorldUnit;
    mesh.rayOrigin = from;
    mesh.rayDirection = u;
    mesh.maxDistance = L;
    mesh.hitPoint = point;
    mesh.hitNormal = cast.normal;
    mesh.faceIndex = cast.triangle;
    KRRaycastSceneVisualizer::storeDebugMesh(mesh);
    std::cout << snapshot.toDebugString() << "\n";
}

KRCreatureTraceHit traceCreaturePosed(const KRCreaturePose& pose, const glm::vec3& from, const glm::vec3& u, float L)
{
    KRCreatureTraceHit result;
    const glm::vec3 origin = glm::vec3(pose.inverseRotation * glm::vec4((from - pose.position) * kModelUnitsPerWorldUnit, 1.0f));
    const glm::vec3 w = glm::vec3(pose.inverseRotation * glm::vec4(u, 0.0f));
    const TriangleRayHit cast = pose.geometry->raycastTriangles(origin, w, L * kModelUnitsPerWorldUnit);
    KRRaycastSceneVisualizer::reportRay(from, u, L, pose.position);
    if (!cast.hit) return result;
    const bool debug = DebugConfig::getInstance().raycastDebug;
    if (debug) logHit(pose, cast);
    result.point = glm::vec3(pose.rotation * glm::vec4(cast.point, 1.0f)) / kModelUnitsPerWorldUnit + pose.position;
    result.distance = glm::distance(from, result.point);
    if (debug) recordDebugHit(pose, from, u, L, cast, result.point, result.distance);
    result.hit = true;
    result.triangle = cast;
    result.normal = facingNormal(glm::vec3(pose.rotation * glm::vec4(cast.normal, 0.0f)), u);
    return result;
}

} // namespace

bool placeCreature(KRClassicAIController& creature, const KRRewindAIPose* rewound, KRCreaturePose& pose)
{
    const std::shared_ptr<KRGeometry>& geometry = creature.getGeometry();
    if (!geometry) return false;
    pose.creature = &creature;
    pose.geometry = geometry.get();
    placeLiveAngles(creature, pose);
    if (rewound) {
        pose.position = rewound->position;
        pose.yaw = rewound->yaw;
        pose.pitch = rewound->pitch;
        pose.roll = rewound->roll;
    }
    pose.scale = creature.config.scale;
    pose.clip = creature.currentAnimation;
    if (geometry->externalPose) {
        placeExternallyPosed(creature, *geometry, pose);
        return true;
    }
    pose.modelYaw = pose.yaw + kPi;
    const glm::vec3 angles(pose.pitch, pose.modelYaw, -pose.roll);
    pose.inverseRotation = Transform::BuildInverseRotationYXZ(angles);
    pose.rotation = Transform::BuildModelMatrixYXZ(glm::vec3(0.0f), angles, glm::vec3(1.0f));
    placeFrames(creature, rewound, *geometry, pose);
    pose.pitchBend = 0.0f;
    return true;
}

bool poseCreature(KRClassicAIController& creature, const KRRewindAIPose* rewound, KRCreaturePose& pose)
{
    if (!placeCreature(creature, rewound, pose)) return false;
    if (pose.externalPose) return true;
    KRGeometry& geometry = *pose.geometry;
    if (rewound && !rewound->clip.expired()) {
        geometry.ComputeAnimatedVerticesForHitDetectionWithBend(rewound->clip, pose.frameA, pose.frameB, pose.blend,
                                                                pose.scale, pose.bend, pose.pitchBend);
        return true;
    }
    if (geometry.ComputeAnimatedVerticesForHitDetectionFromCurrentPose(pose.scale, pose.bend, pose.pitchBend)) return true;
    const std::weak_ptr<V2CarFile> model = creature.getModel();
    if (const std::shared_ptr<V2CarFile> file = model.lock()) {
        geometry.ComputeAnimatedVerticesForHitDetectionWithBend(file->getAnimationByName(pose.clip), pose.frameA,
                                                                pose.frameB, pose.blend, pose.scale, pose.bend,
                                                                pose.pitchBend);
    }
    return true;
}

KRCreatureTraceHit traceCreature(const KRCreaturePose& pose, const glm::vec3& from, const glm::vec3& to)
{
    if (!pose.geometry || !pose.creature) return {};
    const glm::vec3 d = to - from;
    const float L = glm::length(d);
    if (L <= 0.0f) return {};
    const glm::vec3 u = d / L;
    return pose.externalPose ? traceExternallyPosed(pose, from, u, L) : traceCreaturePosed(pose, from, u, L);
}
