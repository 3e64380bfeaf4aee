#include "ai/KRRaycastSceneVisualizer.h"

#include "player/core/Transform.h"

std::vector<KRRaycastSceneSnapshot> KRRaycastSceneVisualizer::s_snapshots;
std::int32_t KRRaycastSceneVisualizer::s_currentIndex = -1;
KRRaycastSceneVisualizer::DebugMesh KRRaycastSceneVisualizer::s_debugMesh;
bool KRRaycastSceneVisualizer::s_frozen = false;
KRRaycastSceneVisualizer::RayListener KRRaycastSceneVisualizer::s_rayListener;

void KRRaycastSceneVisualizer::queueSnapshot(const KRRaycastSceneSnapshot& snapshot)
{
    if (s_frozen) return;
    if (s_snapshots.size() >= kMaxSnapshots) {
        s_snapshots.erase(s_snapshots.begin(), s_snapshots.end() - static_cast<std::ptrdiff_t>(kMaxSnapshots - 1));
    }
    s_snapshots.push_back(snapshot);
    s_currentIndex = static_cast<std::int32_t>(s_snapshots.size()) - 1;
}

void KRRaycastSceneVisualizer::storeDebugMesh(const MeshCapture& capture)
{
    if (s_frozen) return;
    const glm::mat4 rotation =
        Transform::BuildModelMatrixYXZ(glm::vec3(0.0f), {capture.pitch, capture.yaw, -capture.roll}, glm::vec3(1.0f));
    s_debugMesh.worldVertices.clear();
    if (capture.modelVertices) {
        s_debugMesh.worldVertices.reserve(capture.modelVertices->size());
        for (const glm::vec3& v : *capture.modelVertices) {
            s_debugMesh.worldVertices.push_back(glm::vec3(rotation * glm::vec4(v, 1.0f)) / 16.0f + capture.position);
        }
    }
    s_debugMesh.indices = capture.indices ? *capture.indices : std::vector<std::uint32_t>{};
    s_debugMesh.rayStart = capture.rayOrigin;
    s_debugMesh.rayEnd = capture.rayOrigin + capture.rayDirection * capture.maxDistance;
    s_debugMesh.hitPoint = capture.hitPoint;
    s_debugMesh.hitNormal = capture.hitNormal;
    s_debugMesh.faceIndex = capture.faceIndex;
    s_debugMesh.valid = true;
}

void KRRaycastSceneVisualizer::clearSnapshots()
{
    s_snapshots.clear();
    s_currentIndex = -1;
    s_debugMesh = DebugMesh{};
    s_frozen = false;
}

const KRRaycastSceneSnapshot* KRRaycastSceneVisualizer::getCurrentSnapshot()
{
    if (s_currentIndex < 0 || static_cast<std::size_t>(s_currentIndex) >= s_snapshots.size()) return nullptr;
    return &s_snapshots[static_cast<std::size_t>(s_currentIndex)];
}

const KRRaycastSceneVisualizer::DebugMesh* KRRaycastSceneVisualizer::getDebugMesh()
{
    return s_debugMesh.valid ? &s_debugMesh : nullptr;
}

void KRRaycastSceneVisualizer::reportRay(const glm::vec3& origin, const glm::vec3& direction, float length,
                                        const glm::vec3& target)
{
    if (s_rayListener) s_rayListener(origin, direction, length, target);
}
