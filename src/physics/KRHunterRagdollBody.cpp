#include "physics/KRHunterRagdollBody.h"

#include "legacy/KRAnimation.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/assets/KRClipViews.h"
#include "legacy/assets/V2CarFile.h"
#include "physics/KRRagdollWorld.h"
#include "world/core/KRGeometry.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace {

void fail(std::string* problem, const char* reason)
{
    if (problem) {
        *problem = reason;
    }
}

// The clip's vertices at the frame, bent as the geometry bends its body.
std::vector<glm::vec3> posedVerticesOf(const KRAnimation& clip, int frame, const KRGeometry& geometry)
{
    const int count = clip.getVertexCount();
    const std::vector<std::int16_t>& data = clip.data();
    std::vector<glm::vec3> positions(static_cast<std::size_t>(count));
    for (int v = 0; v < count; ++v) {
        const std::size_t at = (static_cast<std::size_t>(frame) * count + v) * 3;
        const glm::vec3 p(data[at] * 0.125f, data[at + 1] * 0.125f, data[at + 2] * 0.125f);
        positions[static_cast<std::size_t>(v)] = KRGeometry::ApplyBend(p, geometry.bodyBend, geometry.pitchBend);
    }
    return positions;
}

} // namespace

KRHunterRagdollBody::Pose KRHunterRagdollBody::captureGeometryPose(const KRGeometry& geometry, const V2CarFile& model,
                                                                   const std::string& clipName)
{
    Pose pose;
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    if (geometry.getCurrentPose(pose.clip, frameA, frameB, blend)) {
        pose.frame = blend < 0.5f ? frameA : frameB;
    } else {
        pose.clip = model.findAnimation(clipName);
        pose.frame = 0;
    }
    if (!pose.clip || pose.clip->getFrameCount() <= 0) {
        return {};
    }
    pose.frame = std::clamp(pose.frame, 0, pose.clip->getFrameCount() - 1);
    return pose;
}

std::unique_ptr<KRHunterRagdollBody> KRHunterRagdollBody::startOnGeometry(
    KRRagdollWorld& world, const std::shared_ptr<KRGeometry>& geometry, const std::shared_ptr<V2CarFile>& model,
    const std::string& clipName, const glm::vec3& fallbackVelocity, const KRHunterRagdoll::GroundHeight& groundHeight,
    const KRHunterRagdoll::Hit& hit, double now, std::vector<KRRagdollObstacle> obstacles, const Pose* pose,
    const KRHunterRagdoll::Tuning& tuning, EndCallback onEnd, std::string* problem)
{
    if (!geometry || !model) {
        fail(problem, "no geometry or model");
        return nullptr;
    }
    const KRCarSkeleton* skeleton = model->getSkeleton();
    if (!skeleton) {
        fail(problem, "no recoverable skeleton");
        return nullptr;
    }
    const Pose start = pose && pose->clip ? *pose : captureGeometryPose(*geometry, *model, clipName);
    if (!start.clip) {
        fail(problem, "no pose to take over from");
        return nullptr;
    }
    const KRAnimation& clip = *start.clip;
    if (clip.getVertexCount() != skeleton->vertexCount()) {
        fail(problem, "clip and skeleton disagree on the vertex count");
        return nullptr;
    }
    const std::size_t components = static_cast<std::size_t>(clip.getFrameCount()) * clip.getVertexCount() * 3;
    if (clip.data().size() < components) {
        fail(problem, "clip data too short");
        return nullptr;
    }
    const int frame = std::clamp(start.frame, 0, std::max(clip.getFrameCount() - 1, 0));
    KRHunterRagdoll::Source source;
    source.skeleton = skeleton;
    source.posedVertices = posedVerticesOf(clip, frame, *geometry);
    const KRCarSkeleton::ClipSource frames = krClipSourceOf(clip.getName(), clip);
    if (!skeleton->sampleBoneTransforms(frames, frame, source.boneTransforms) ||
        !skeleton->resolveJoints(frames, frame, source.joints)) {
        fail(problem, "could not pose the skeleton at that frame");
        return nullptr;
    }
    source.faces = &clip.faces();
    source.worldMatrix = geometry->GetWorldTransform(0);
    source.obstacles = std::move(obstacles);

    KRHunterRagdoll::Hit startHit = hit;
    if (glm::length(startHit.velocity) < 0.001f) {
        startHit.velocity = fallbackVelocity;
    }
    std::unique_ptr<KRHunterRagdollBody> body(new KRHunterRagdollBody(geometry, start.clip, std::move(onEnd)));
    body->ragdoll = world.create(source, groundHeight, startHit, now, tuning, problem);
    if (!body->ragdoll) {
        return nullptr;
    }
    geometry->setExternalPose(true);
    body->update(now);
    return body;
}

KRHunterRagdollBody::KRHunterRagdollBody(const std::shared_ptr<KRGeometry>& model, std::shared_ptr<KRAnimation> poseClip,
                                         EndCallback end)
    : geometry(model), onEnd(std::move(end)), clip(std::move(poseClip))
{
}

KRHunterRagdollBody::~KRHunterRagdollBody()
{
    if (const std::shared_ptr<KRGeometry> model = geometry.lock()) {
        model->setExternalPose(false);
        if (onEnd) {
            onEnd();
        }
    }
}

void KRHunterRagdollBody::update(double now)
{
    if (geometry.expired() || !ragdoll || finished) {
        return;
    }
    ragdoll->update(now);
    finished = ragdoll->isSettled();
}
