// Builds the debug snapshot of one creature hit test from what the trace saw.
#pragma once
#include "ai/KRRaycastSceneSnapshot.h"

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

class KRRaycastSnapshotFactory {
public:
    // What the trace saw, in the snapshot's field order (rotations in radians).
    struct Capture {
        glm::vec3 rayOrigin{0.0f};
        glm::vec3 rayDirection{0.0f};   // normalised on the way in
        float maxDistance = 0.0f;
        glm::vec3 position{0.0f};
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
        float scale = 1.0f;
        std::int32_t frameA = 0, frameB = 0;
        float blend = 0.0f;
        std::string animationName;
        float bodyBend = 0.0f, pitchBend = 0.0f;
        bool hasHit = false;
        glm::vec3 worldHit{0.0f}, localHit{0.0f}, normal{0.0f};
        float distance = 0.0f;
        std::int32_t faceIndex = -1;
        std::uint32_t flags = 0;
        float u = 0.0f, v = 0.0f;
        double captureTime = 0.0;
        std::string characterName;
        std::uint64_t entityId = 0;
    };

    static KRRaycastSceneSnapshot captureFromHit(const Capture& capture);
};
