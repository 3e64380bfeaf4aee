// The frame's sun-shadow step: advances the background re-bake of the static sun map while a day
// cycle moves the sun, draws the local shadow map around the player (terrain self-shadowing and,
// while the sun moves, the rigid world objects, static objects and trophy avatars the lagging
// static map cannot show) and hands that map to the terrain renderer. Main thread only.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <functional>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRGameConfiguration;
class KRShadowManager;
class KRStaticObjectManager;
class KRWorldModel;
class ShaderProgram;
class TerrainRenderer;

class KRSunShadowPhase {
public:
    // Draws casters into the open local pass with a program, the pass's matrix and the caster state.
    using CasterDraw = std::function<void(ShaderProgram*, const glm::mat4&, const KRRhiFixedFunction&)>;

    struct Dependencies {
        std::function<KRShadowManager*()> shadowManager;          // may be empty or answer null
        std::function<TerrainRenderer*()> terrain;                // may be empty or answer null
        std::function<KRStaticObjectManager*()> staticObjects;    // may be empty or answer null
        // The terrain chunks inside the light box, drawn to depth with the depth bias on.
        std::function<void(const glm::mat4& lightSpace)> terrainDepth;
        CasterDraw trophyAvatars;                                 // the trophy room's avatars, animated program
        const KRGameConfiguration* configuration = nullptr;       // video "terrainSelfShadow", "classicTerrainLighting"
    };

    struct Frame {
        glm::vec3 center{0.0f};                         // the played creature's body, else the player
        float radius = 384.0f;                          // half-size of the local map
        bool dayCycleActive = false;
        bool staticBakePending = false;                 // a full static bake runs this frame: no re-bake step
        bool localShadows = false;                      // "dynamicShadows" on and the view not sealed
        const std::vector<KRWorldModel*>* casters = nullptr;
    };

    static constexpr float kRebakeDegrees = 2.0f;
    static constexpr int kRebakeInstanceBudget = 1500;

    explicit KRSunShadowPhase(Dependencies dependencies);
    void run(const Frame& frame);

private:
    bool wantsLocalPass(const Frame& frame, const KRShadowManager* manager, const TerrainRenderer* terrain,
                        bool rayShadows) const;
    void drawLocalPass(const Frame& frame, KRShadowManager& manager, TerrainRenderer& terrain);
    static void resetLocalInputs(TerrainRenderer& terrain);

    Dependencies m_dependencies;
};
