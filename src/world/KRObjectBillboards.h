// Where world-object meshes give way to far sprites: the billboard range in tiles, the cutoff and
// the crossfade band around it, the wide view in which far instances are gathered (kept while the
// camera stays within two tiles and about 4° of it, so the far set stays stable and cheap), and
// the normal the sprite cross is lit with.
#pragma once
#include "render/core/Frustum.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Camera;

class KRObjectBillboards {
public:
    struct FarSpriteView {
        const Camera* camera = nullptr;   // identity of the camera it was made for
        Frustum frustum;
        glm::vec3 position{0.0f};
        glm::vec3 look{0.0f};             // unit
        glm::mat4 projectionKey{0.0f};    // compared bit for bit
        float slack = 0.0f;               // world units the far gather reaches in front of the cutoff
    };
    static constexpr float kTile = 16.0f;
    static constexpr float kMaxRangeTiles = 128.0f;
    static constexpr float kWideningFactor = 0.7f;   // scales the projection's focal terms
    static constexpr float kMoveTolerance = 2.0f * kTile;
    static constexpr float kTurnTolerance = 0.99756f;   // cosine of about 4°

    // The video configuration's range, clamped to 0..128 tiles; 0 turns sprites off.
    void setRange(float tiles);
    float range() const { return m_rangeTiles; }
    float cutoff() const;     // world units; 0 = no sprites
    float fadeHalf() const;   // half-width of the crossfade band, at least three tiles

    // The cached wide view, rebuilt when the camera, its projection, its place or its heading changed.
    const FarSpriteView& farSpriteView(const Camera& camera);

    // The normal of a sprite cross facing the camera, horizontal; (1, 0) stands in for a right
    // vector with no horizontal part.
    static glm::vec3 billboardNormal(const glm::vec3& look, const glm::vec3& up);

private:
    bool cacheFits(const Camera& camera) const;

    float m_rangeTiles = 0.0f;
    FarSpriteView m_cache;
};
