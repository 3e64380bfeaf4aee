// Points on the creature's posed body that other code holds things at: the snout, the glow and
// the anchor a carried victim hangs from. Each is read from the current pose of the legacy model,
// bent with the body and placed where the body stands; the snout vertex and the anchor's bone are
// found once and kept.
#include "ai/KRClassicAIController.h"

#include "legacy/KRAnimation.h"
#include "legacy/KRCarSkeleton.h"
#include "legacy/assets/KRClipViews.h"
#include "legacy/assets/V2CarFile.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <glm/common.hpp>
#include <glm/mat4x4.hpp>

namespace {

// A bone's anchor lies this share of the way from the foremost skeleton vertex toward its bone.
constexpr float kAnchorTowardBone = 0.25f;
// Without a bone or a snout the anchor sits this share of the body's forward reach ahead.
constexpr float kAnchorReachShare = 0.9f;

glm::vec3 frameVertex(const KRAnimation& clip, int frame, int vertex)
{
    const std::size_t at = (static_cast<std::size_t>(frame) * clip.getVertexCount() + vertex) * 3;
    const auto& data = clip.data();
    if (at + 2 >= data.size()) return glm::vec3(0.0f);
    return glm::vec3(data[at], data[at + 1], data[at + 2]) / 8.0f;
}

int clampedFrame(const KRAnimation& clip, int frame)
{
    return std::clamp(frame, 0, std::max(clip.getFrameCount() - 1, 0));
}

} // namespace

bool KRClassicAIController::posedModelVertex(int vertex, glm::vec3& out) const
{
    if (!model || !geometry || renderBackend) return false;
    const std::shared_ptr<KRAnimation> clip = model->findAnimation(currentAnimation);
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    if (!clip || vertex < 0 || vertex >= clip->getVertexCount() || !currentClipPose(frameA, frameB, blend)) {
        return false;
    }
    frameA = clampedFrame(*clip, frameA);
    frameB = clampedFrame(*clip, frameB);
    out = frameVertex(*clip, frameA, vertex);
    if (frameB != frameA) out = glm::mix(out, frameVertex(*clip, frameB, vertex), blend);
    return true;
}

glm::vec3 KRClassicAIController::placeModelPoint(const glm::vec3& point) const
{
    const glm::vec3 bent = KRGeometry::ApplyBend(point, bodyBend, 0.0f);
    return glm::vec3(buildContactTransform() * glm::vec4(bent, 1.0f));
}

void KRClassicAIController::findSnoutVertex() const
{
    snoutVertex = -1;
    const std::shared_ptr<KRAnimation> first = model ? model->getFirstAnimation().lock() : nullptr;
    if (!first || first->getFrameCount() < 1) return;
    const auto& vertices = first->originalVertices();
    float foremost = std::numeric_limits<float>::max();
    for (int v = 0; v < first->getVertexCount(); ++v) {
        const bool hidden = static_cast<std::size_t>(v) < vertices.size() && vertices[v].hide != 0;
        const float z = frameVertex(*first, 0, v).z;
        if (!hidden && z < foremost) {
            foremost = z;
            snoutVertex = v;
        }
    }
}

bool KRClassicAIController::posedSnoutPosition(glm::vec3& out) const
{
    if (!model || !geometry || renderBackend) return false;
    if (snoutVertex == kSnoutUnsearched) findSnoutVertex();
    glm::vec3 local;
    if (snoutVertex < 0 || !posedModelVertex(snoutVertex, local)) return false;
    out = placeModelPoint(local);
    return true;
}

glm::vec3 KRClassicAIController::getGlowWorldPosition() const
{
    if (!geometry) return position;
    glm::vec3 sum{0.0f};
    int counted = 0;
    for (const float index : config.glowVertices) {
        glm::vec3 posed;
        if (std::isfinite(index) && posedModelVertex(static_cast<int>(index), posed)) {
            sum += posed;
            ++counted;
        }
    }
    const glm::vec3 local = config.glowOffset + (counted > 0 ? sum / static_cast<float>(counted) : glm::vec3(0.0f));
    return placeModelPoint(local);
}

void KRClassicAIController::resolveAnchorBone() const
{
    anchorBone = -1;
    const KRCarSkeleton* skeleton = model ? model->getSkeleton() : nullptr;
    if (!skeleton) return;
    if (config.anchorBone >= 0) {
        const int bone = skeleton->boneForOwner(config.anchorBone);
        if (bone < 0 || bone >= static_cast<int>(skeleton->bones.size())) return;
        anchorBone = bone;
        anchorLocal = skeleton->bones[bone].joint + config.anchorOffset;
        return;
    }
    float foremost = std::numeric_limits<float>::max();
    int chosen = -1;
    for (int v = 0; v < skeleton->vertexCount(); ++v) {
        const int bone = skeleton->boneForVertex(v);
        if (bone >= 0 && skeleton->bindPositions[v].z < foremost) {
            foremost = skeleton->bindPositions[v].z;
            chosen = v;
        }
    }
    if (chosen < 0) return;
    anchorBone = skeleton->boneForVertex(chosen);
    const glm::vec3& vertex = skeleton->bindPositions[chosen];
    anchorLocal = glm::mix(vertex, skeleton->bones[anchorBone].joint, kAnchorTowardBone) + config.anchorOffset;
}

bool KRClassicAIController::boneAnchorPosition(glm::vec3& out) const
{
    if (anchorBone == kAnchorUnresolved) resolveAnchorBone();
    if (anchorBone < 0 || !model || renderBackend) return false;
    const std::shared_ptr<KRAnimation> clip = model->findAnimation(currentAnimation);
    const KRCarSkeleton* skeleton = model->getSkeleton();
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    if (!clip || !skeleton || !currentClipPose(frameA, frameB, blend)) return false;
    const KRCarSkeleton::ClipSource source = krClipSourceOf(currentAnimation, *clip);
    std::vector<glm::mat4> bonesA, bonesB;
    if (!source.vertexAt || !skeleton->sampleBoneTransforms(source, clampedFrame(*clip, frameA), bonesA) ||
        !skeleton->sampleBoneTransforms(source, clampedFrame(*clip, frameB), bonesB) ||
        anchorBone >= static_cast<int>(std::min(bonesA.size(), bonesB.size()))) {
        return false;
    }
    const glm::vec4 local{anchorLocal, 1.0f};
    const glm::vec3 posed = glm::mix(glm::vec3(bonesA[anchorBone] * local), glm::vec3(bonesB[anchorBone] * local), blend);
    out = placeModelPoint(posed);
    return true;
}

glm::vec3 KRClassicAIController::getAnchorPosition() const
{
    if (config.anchorBone == -2) {
        return glm::vec3(buildContactTransform() * glm::vec4(config.anchorOffset, 1.0f));
    }
    glm::vec3 anchor;
    if (boneAnchorPosition(anchor) || posedSnoutPosition(anchor)) return anchor;
    std::array<float, 6> box{};
    if (!getAnimationAABB(box)) return getEatAnimHeadPosition();
    const float size = config.scale / 16.0f;
    const float bottom = position.y + box[1] * size, top = position.y + box[4] * size;
    const float reach = kAnchorReachShare * forwardReach(box);
    return {position.x + lookDirection.x * reach, bottom + std::clamp(config.anchorHeight, 0.0f, 1.0f) * (top - bottom),
            position.z + lookDirection.y * reach};
}
