// Shots hit creatures on their animated triangles. A caller places a creature for a hit test (live,
// or as the host's hit history saw it at a past time), poses its model's vertices on the processor
// and traces a segment against them. The trace answers with the triangle (face, flags, hit zone),
// the world point, a world normal facing the shooter and the distance from the segment's start.
// With the "raycastDebug" switch on, every hit is logged and leaves a snapshot and the posed mesh.
//
// No lock is taken: posing writes the model's one hit-detection vertex buffer, so a caller poses and
// traces one creature at a time, with nothing posing that model in between.
#pragma once
#include "world/core/TriangleRayHit.h"

#include <cstdint>
#include <string>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRClassicAIController;
class KRGeometry;
struct KRRewindAIPose;

// One creature placed for hit tests; valid until the creature next changes. Model space is 16
// model units to a world unit: a model point p is at rotation × p / 16 + position in the world.
struct KRCreaturePose {
    KRClassicAIController* creature = nullptr;
    KRGeometry* geometry = nullptr;
    glm::vec3 position{0.0f};
    float yaw = 0.0f;        // radians
    float pitch = 0.0f;      // about the lateral axis
    float roll = 0.0f;       // about the long axis
    float modelYaw = 0.0f;   // yaw + π
    float scale = 1.0f;      // model scale
    std::int32_t frameA = 0, frameB = 0;
    float blend = 0.0f;
    float bend = 0.0f;
    float pitchBend = 0.0f;  // always 0 when placed here
    std::string clip;
    glm::mat4 inverseRotation{1.0f};
    glm::mat4 rotation{1.0f};   // (pitch, modelYaw, −roll) applied Y, X, Z
    bool externalPose = false;  // a ragdoll writes the model's vertices and instance
    glm::mat4 instance{1.0f};   // externally posed: the first instance with the model scale
    glm::mat4 instanceInverse{1.0f};
};

struct KRCreatureTraceHit {
    bool hit = false;
    TriangleRayHit triangle;          // model space
    glm::vec3 point{0.0f};            // world
    glm::vec3 normal{0.0f, 1.0f, 0.0f};   // world, unit, facing the segment's start
    float distance = 0.0f;            // world units from the segment's start
};

// Fills the pose from the creature (position and angles from the rewound pose when given); false,
// the pose untouched, for a creature without a model. Computes no vertices.
bool placeCreature(KRClassicAIController& creature, const KRRewindAIPose* rewound, KRCreaturePose& pose);
// Places the creature and poses its model's hit-detection vertices.
bool poseCreature(KRClassicAIController& creature, const KRRewindAIPose* rewound, KRCreaturePose& pose);
// The nearest triangle of the posed model on the segment from → to.
KRCreatureTraceHit traceCreature(const KRCreaturePose& pose, const glm::vec3& from, const glm::vec3& to);
