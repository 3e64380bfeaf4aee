// One wound shown on a model: where it is in model and texture space, which face it belongs to,
// its size, rotation and atlas cell, and the rest-pose gate that bounds it.
#pragma once
#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

enum class WoundKind : std::int32_t { Bullet = 0, Dart = 1, Burn = 2 };

struct BulletImpactSlot {
    glm::vec3 position{0.0f};               // model space
    glm::vec3 direction{0.0f, 0.0f, -1.0f}; // unit shot direction in model space
    glm::vec2 uv{-1.0f, -1.0f};             // texture position of the hit
    glm::uvec3 faceVerts{0xFFFFFFFFu};      // source vertices of the hit face
    glm::vec3 bloodColor{0.3f, 0.02f, 0.01f};
    float time = -100.0f;                   // live when above -50
    float footprint = 0.022f;               // wound radius in texture units
    float rotation = 0.0f;                  // radians
    std::int32_t cell = 0;                  // 0-15 wound cells, 16-19 dart cells
    std::int32_t kind = 0;                  // WoundKind
    glm::vec3 restPosition{0.0f};
    float gateRadius = 0.0f;                // 0: no gate
    glm::vec4 bleed{0.0f};                  // texture direction of the run, steepness, 0

    bool live() const { return time > -50.0f; }
};
