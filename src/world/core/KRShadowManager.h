// The sun's and the flashlight's shadow maps of one game session and their light frames: the
// static frame over the whole map (baked once, re-baked in the background as a day cycle moves
// the sun), the local frame around the player (drawn every frame, texel-snapped) and the
// flashlight's perspective frame; the caster passes that draw world objects into them and the map
// hash that names a static bake. Renderers read the public maps, matrices and flashlight
// parameters. Main thread only.
#pragma once
#include "render/core/KRFlashlightState.h"
#include "render/core/KRViewerTorch.h"
#include "rhi/KRRhiTypes.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRGeometry;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiShaderProgram;
class KRRhiTexture;
class KRWorldModel;
class ShaderProgram;
class Transform;

// Depth-map sides; the defaults are the full game's, tests use small maps.
struct KRShadowMapSizes {
    int staticSide = 8192;     // the static map and its back map
    int localSide = 4096;
    int flashlightSide = 1024;
};

class KRShadowManager {
public:
    struct DepthMap {
        std::unique_ptr<KRRhiTexture> texture;
        std::unique_ptr<KRRhiRenderTarget> target; // depth only; usable when present
        bool usable() const { return target != nullptr; }
    };

    struct StaticLightFrame {
        glm::mat4 view{1.0f};
        glm::mat4 projection{1.0f};
        glm::mat4 lightSpaceMatrix{1.0f};
        glm::vec3 lightPosition{0.0f};
        float depthRange = 20000.0f;
        glm::vec3 sceneCenter{0.0f};
        float lightDistance = 0.0f;
        glm::vec3 lightDirection{0.0f, -1.0f, 0.0f};
    };

    struct LocalLightFrame {
        glm::mat4 lightSpaceMatrix{1.0f};
        glm::vec3 lightPosition{0.0f};
        float lightDistance = 0.0f;
        float nearPlane = 0.1f;
        float farPlane = 0.0f;
    };

    // Draws a scene's further casters (terrain, static objects, trophy avatars) into an open pass.
    using CasterCallback = std::function<void(ShaderProgram*, const glm::mat4&)>;

    // Set while the map's legacy light map carries baked object shadows: no world model then
    // reaches a sun map or the map hash.
    static bool s_classic_object_shadows_active;

    explicit KRShadowManager(KRShadowMapSizes sizes = {});
    ~KRShadowManager();
    KRShadowManager(const KRShadowManager&) = delete;
    KRShadowManager& operator=(const KRShadowManager&) = delete;

    // Creates the maps and the three depth programs from the shader folder (the loaded
    // configuration's basePath joined with "shaders"). Programs that fail to build stay missing.
    void initialize(KRRhiDevice& device, const std::filesystem::path& shaderFolder);
    DepthMap createDepthMap(int side, const char* label);
    const KRShadowMapSizes& sizes() const { return m_sizes; }

    // ---- light frames ----
    void setLightDirection(const glm::vec3& direction);
    void setLightPosition(const glm::vec3& position) { lightPosition = position; }
    void setTerrainHeightRange(float minHeight, float maxHeight);
    // Follows a day cycle: the shadow light turns in 207360 steps per cycle from the start direction.
    void followCycle(const glm::vec3& cycleDirection, const glm::vec3& startDirection, double cyclePosition);
    StaticLightFrame buildLightFrame(const glm::vec3& center, float radius) const;
    void applyLightFrame(const StaticLightFrame& frame);
    void calculateLightMatrices(const glm::vec3& center, float radius) { applyLightFrame(buildLightFrame(center, radius)); }
    static LocalLightFrame localLightFrame(const glm::vec3& center, float halfSize, const glm::vec3& lightDirection,
                                           float minHeight, float maxHeight, int resolution);
    void calculateDynamicLightMatrices(const glm::vec3& center, float halfSize);
    void calculateFlashlightMatrices(const glm::vec3& position, const glm::vec3& direction);
    // The flashlight frame and beam as the scene shaders and the static objects receive it.
    KRViewerTorch::Source viewerTorch() const;
    KRFlashlightState flashlightState() const;
    // Unit vector towards the sun for a light direction, never lower than the 0.06 elevation floor.
    static glm::vec3 directionToSun(const glm::vec3& lightDirection);

    // ---- background re-bake ----
    bool ensureStaticBackBuffer();
    void updateStaticRebake(float thresholdDegrees, int instanceBudget);
    void forgetStaticScene();

    // ---- caster passes ----
    static KRRhiFixedFunction casterState();
    static KRRhiFixedFunction flashlightCasterState();
    static void bindAlphaTest(ShaderProgram& program, const KRGeometry& geometry);
    static bool shouldCastShadow(const KRWorldModel* model, bool evenWithClassicShadows);
    void beginShadowPassInto(DepthMap& map, const glm::mat4& passLightSpaceMatrix, bool clearDepth);
    void beginShadowPass() { beginShadowPassInto(staticMap, lightSpaceMatrix, true); }
    void endShadowPass();
    void renderShadowCaster(const KRWorldModel* model, const Transform& transform);
    void generateShadowMapWithCallback(const std::vector<KRWorldModel*>& models, const glm::vec3& center, float radius,
                                       CasterCallback callback);
    void generateShadowMap(const std::vector<KRWorldModel*>& models, const glm::vec3& center, float radius);
    void beginDynamicShadowPass(const glm::vec3& center, float radius);
    // Sends the leans of the frame's leaning trees (uFlexCount, uFlex) to the instanced casters'
    // program; empty: no tree leans.
    using CasterLean = std::function<void(KRRhiShaderProgram&)>;
    void renderDynamicRigidCasters(const std::vector<KRWorldModel*>& models, const glm::vec3& center, float radius,
                                   const CasterLean& lean = {});
    void endDynamicShadowPass();
    // The cotangent of the sun's elevation (with the 0.06 floor), at most 4: how far a tall
    // object's shadow reaches per unit of height.
    float shadowReachFactor() const;
    void beginFlashlightShadowPass(const glm::vec3& position, const glm::vec3& direction);
    void renderFlashlightCasters(const std::vector<KRWorldModel*>& models, const glm::vec3& position, float radius,
                                 const CasterLean& lean = {});
    void renderFlashlightShadowCaster(const KRWorldModel* model, const Transform& transform);
    void endFlashlightShadowPass();

    // ---- map hash ----
    std::string generateMapHash(const std::vector<KRWorldModel*>& models) const;
    void setCacheKey(const std::string& mapName, const std::vector<KRWorldModel*>& models);
    static std::filesystem::path getShadowCacheDirectory();

    bool shadowDebug = false; // the configuration's debug "shadowDebug"

    DepthMap staticMap;
    DepthMap staticBackMap;
    DepthMap localMap;
    glm::mat4 localLightSpaceMatrix{0.0f};
    float localDepthRange = 1000.0f;
    DepthMap flashlightMap;
    glm::mat4 flashlightView{0.0f};
    glm::mat4 flashlightProjection{0.0f};
    glm::mat4 flashlightSpaceMatrix{0.0f};
    glm::vec3 flashlightPosition{0.0f};
    glm::vec3 flashlightDirection{0.0f};
    float flashlightConeAngle = 10.0f;
    float flashlightOuterAngle = 22.0f;
    float flashlightRange = 990.0f;
    float flashlightBrightness = 6.0f;
    glm::vec3 flashlightColor{0.9f, 0.95f, 1.0f};
    glm::vec3 flashlightRight{1.0f, 0.0f, 0.0f};
    float flashlightBeamSeparation = 5.0f;
    float flashlightConvergence = 260.0f;
    glm::vec3 lightDirection{0.0f, -1.0f, 0.0f};
    glm::vec3 shadingLightDirection{0.0f, -1.0f, 0.0f};
    glm::vec3 lightPosition{0.0f, 1000.0f, 0.0f};
    glm::vec3 sceneCenter{0.0f};
    float lightDistance = 0.0f;
    bool hasStaticFrame = false;
    glm::mat4 lightView{0.0f};
    glm::mat4 lightProjection{0.0f};
    glm::mat4 lightSpaceMatrix{0.0f};
    float depthRange = 20000.0f;
    float terrainMinHeight = 0.0f;
    float terrainMaxHeight = 0.0f;
    std::unique_ptr<ShaderProgram> shadowProgram;
    std::unique_ptr<ShaderProgram> instancedShadowProgram;
    std::unique_ptr<ShaderProgram> animatedShadowProgram;
    std::string cacheKey;
    glm::vec3 bakedLightDirection{0.0f, -1.0f, 0.0f};
    bool rebakeInProgress = false;

private:
    // The pass brackets: save the bound target, begin the render pass and set shadowProgram's band.
    void beginPass(DepthMap& map, const char* label, bool clearDepth, KRRhiBoundTarget& saved);
    void endPass(const KRRhiBoundTarget& saved);
    void prepareProgram(const glm::mat4& passMatrix, float swayMax);
    static void prepareInstancedProgram(ShaderProgram& program, const glm::mat4& passMatrix, float swayMax,
                                        const CasterLean& lean);
    void drawStaticCasters(const std::vector<KRWorldModel*>& models, const glm::vec3& center, float radius);
    void moveLightPosition();
    void startRebake();
    void continueRebake(int instanceBudget);
    // Moves the cursor past casters that draw nothing or whose instances are all drawn.
    void skipFinishedCasters();
    void finishRebake();

    KRShadowMapSizes m_sizes;
    KRRhiDevice* m_device = nullptr;
    KRRhiBoundTarget m_savedStaticTarget;
    KRRhiBoundTarget m_savedLocalTarget;
    KRRhiBoundTarget m_savedFlashlightTarget;
    std::vector<KRWorldModel*> m_staticCasters;
    glm::vec3 m_staticCenter{0.0f};
    float m_staticRadius = 0.0f;
    CasterCallback m_staticCallback;
    bool m_staticSceneKnown = false;
    StaticLightFrame m_pendingFrame;
    std::size_t m_rebakeModelIndex = 0;
    std::size_t m_rebakeInstanceIndex = 0;
};
