// The process-wide store of creature hit-test snapshots and the last posed mesh for the debug
// views: the debug window shows the current snapshot, the physics debug view draws the mesh with
// its ray and hit. The newest kMaxSnapshots snapshots are kept. The shot trace also reports every
// traced ray to a listener the debug overlay installs. Main thread only.
#pragma once
#include "ai/KRRaycastSceneSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec3.hpp>

class KRRaycastSceneVisualizer {
public:
    static constexpr std::size_t kMaxSnapshots = 256;

    struct DebugMesh {
        std::vector<glm::vec3> worldVertices;
        std::vector<std::uint32_t> indices;
        glm::vec3 rayStart{0.0f}, rayEnd{0.0f}, hitPoint{0.0f}, hitNormal{0.0f};
        std::int32_t faceIndex = -1;
        bool valid = false;
    };

    // Posed mesh and ray of one hit, as the shot trace hands them over.
    struct MeshCapture {
        const std::vector<glm::vec3>* modelVertices = nullptr;
        const std::vector<std::uint32_t>* indices = nullptr;
        glm::vec3 position{0.0f};
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;   // taken as they come
        float scale = 1.0f;                            // not applied
        glm::vec3 rayOrigin{0.0f}, rayDirection{0.0f};
        float maxDistance = 0.0f;
        glm::vec3 hitPoint{0.0f}, hitNormal{0.0f};
        std::int32_t faceIndex = -1;
    };

    // (ray origin, unit direction, length, target position) of a traced ray.
    using RayListener = std::function<void(const glm::vec3&, const glm::vec3&, float, const glm::vec3&)>;

    // Appends a copy and makes it current, dropping the oldest beyond kMaxSnapshots; not while frozen.
    static void queueSnapshot(const KRRaycastSceneSnapshot& snapshot);
    // Replaces the debug mesh, its vertices moved to the world; not while frozen.
    static void storeDebugMesh(const MeshCapture& capture);
    static void clearSnapshots();
    static const KRRaycastSceneSnapshot* getCurrentSnapshot();
    static bool hasSnapshot() { return getCurrentSnapshot() != nullptr; }
    static const DebugMesh* getDebugMesh();
    static bool hasDebugMesh() { return s_debugMesh.valid; }
    static bool isFrozen() { return s_frozen; }
    static void setFrozen(bool frozen) { s_frozen = frozen; }

    static void setRayListener(RayListener listener) { s_rayListener = std::move(listener); }
    static void reportRay(const glm::vec3& origin, const glm::vec3& direction, float length, const glm::vec3& target);

    static std::vector<KRRaycastSceneSnapshot> s_snapshots;   // oldest first
    static std::int32_t s_currentIndex;                       // −1: none
    static DebugMesh s_debugMesh;
    static bool s_frozen;

private:
    static RayListener s_rayListener;
};
