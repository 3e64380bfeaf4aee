// Moves ray tracing out of the multisampled scene on a device that cannot trace there: once a
// frame it draws a single-sampled prepass of the camera's view (each pixel's surface), traces every
// pixel once from it and publishes the answers as a ray-visibility record the scene programs read
// instead of casting rays. A second record carries what the terrain's water rays program traced
// over the water surface. Nothing is published where multisampled passes can trace themselves,
// without a ray scene, camera or scene buffers. Main thread only.
#pragma once
#include "render/core/KRRayVisibility.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/mat4x4.hpp>

class Camera;
class KRCreatureShadowService;
class KRPostProcessing;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiShaderProgram;
class KRRhiTexture;
class KRStaticObjectManager;
class ShaderProgram;
class TerrainRenderer;

class KRRayVisibilityPhase {
public:
    // Draws into the open prepass with a prepass program and the camera's view-projection.
    using PrepassDraw = std::function<void(ShaderProgram&, const glm::mat4&)>;

    struct Dependencies {
        KRRhiDevice* device = nullptr;
        std::function<TerrainRenderer*()> terrain;
        std::function<KRCreatureShadowService*()> creatureShadows;   // its map and live foliage reach the trace
        std::function<KRStaticObjectManager*()> staticObjects;
        std::function<KRPostProcessing*()> postProcessing; // gives the scene size
        std::string shaderDirectory;
        PrepassDraw terrainDepth;  // the terrain chunks into the camera's depth
        PrepassDraw objectDepth;   // the world objects
        PrepassDraw creatureDepth; // the creature shadow casters
    };

    // The water reflection detail of the video settings: 0 low, 1 medium, 2 high.
    enum WaterReflectionDetail : int { WaterDetailLow = 0, WaterDetailMedium = 1, WaterDetailHigh = 2 };

    struct Frame {
        const Camera* camera = nullptr;
        int waterReflectionDetail = WaterDetailLow;
    };

    // The water pass's targets: reflection, visibility and both lamp textures over the scene
    // prepass's depth when it is shared, else over a depth of their own.
    struct WaterTargets {
        std::unique_ptr<KRRhiTexture> ownDepth;
        KRRhiTexture* depth = nullptr;   // ownDepth or the shared one
        std::unique_ptr<KRRhiTexture> reflection, visibility, lampsA, lampsB;
        std::unique_ptr<KRRhiRenderTarget> target;

        bool ensure(KRRhiDevice& device, int width, int height, const std::string& name, KRRhiTexture* shared);
        void reset();
    };

    // One pixel in this many along each axis traces the water's reflection: 1 at high detail, 2 at
    // medium, 4 at low.
    static int reflectionStride(int detail);

    explicit KRRayVisibilityPhase(Dependencies dependencies);
    ~KRRayVisibilityPhase();

    void run(const Frame& frame);
    bool wanted(const TerrainRenderer* terrain) const;
    const KRRayVisibility& sceneVisibility() const { return m_sceneVisibility; }
    const KRRayVisibility& waterVisibility() const { return m_waterVisibility; }

private:
    bool ensureTargets(int width, int height);
    void dropTargets();
    bool ensurePrepassPrograms();
    void drawPrepass(const Camera& camera, const glm::mat4& viewProjection);
    bool trace(TerrainRenderer& terrain, const Camera& camera);
    void bindPuddles(TerrainRenderer& terrain, KRRhiShaderProgram& program);
    bool traceWater(TerrainRenderer& terrain, const Camera& camera, int detail, bool shared);
    void publish(TerrainRenderer& terrain, const Camera& camera, bool traced, bool water);

    Dependencies m_dependencies;
    KRRayVisibility m_sceneVisibility;
    std::unique_ptr<KRRhiTexture> m_prepassDepth;
    std::unique_ptr<KRRhiTexture> m_prepassPosition;
    std::unique_ptr<KRRhiTexture> m_prepassNormal;
    std::unique_ptr<ShaderProgram> m_terrainPrepass;
    std::unique_ptr<ShaderProgram> m_objectPrepass;
    std::unique_ptr<ShaderProgram> m_propPrepass;
    std::unique_ptr<ShaderProgram> m_creaturePrepass;
    std::unique_ptr<KRRhiTexture> m_visibility;
    std::unique_ptr<KRRhiTexture> m_lampsA;
    std::unique_ptr<KRRhiTexture> m_lampsB;
    std::unique_ptr<KRRhiTexture> m_reflection;
    KRRayVisibility m_waterVisibility;
    WaterTargets m_water;
    std::unique_ptr<KRRhiRenderTarget> m_prepassTarget;
    std::unique_ptr<KRRhiRenderTarget> m_visibilityTarget;
    std::unique_ptr<ShaderProgram> m_traceProgram;
    std::uint64_t m_boundGeneration = 0;
};
