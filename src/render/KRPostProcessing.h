// The off-screen buffers the world is drawn into and the chain that turns them into the frame on
// the window: the scene target (larger or smaller than the window by the scene scale), its
// multisampled twin, the FXAA target, the snapshot water shading samples and the HUD layer; then
// one composite pass and an optional FXAA pass. Settings only store and clamp; size and
// anti-aliasing changes are applied at the start of the next frame.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string>

class KRBloom;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class KRSSAO;
class KRTerrainRayScene;
class KRVolumetricLight;
class KRVolumetricMist;
class ShaderProgram;

class KRPostProcessing {
public:
    static constexpr int kMaxFogZones = 16;

    // The map's fog handed to the chain each frame.
    struct AreaFogData {
        bool areaFogEnabled = false;
        KRTerrainRayScene* rayScene = nullptr;
        glm::vec3 rayLightDirection{0.0f, -1.0f, 0.0f};
        int numFogZones = 0;
        KRRhiTexture* fogMapTexture = nullptr;
        KRRhiTexture* fogWeightTexture = nullptr;
        KRRhiTexture* heightmapTexture = nullptr;
        std::array<glm::vec3, kMaxFogZones> fogColors{};
        std::array<float, kMaxFogZones> fogLimits{};
        std::array<float, kMaxFogZones> fogTransparencies{};
        std::array<float, kMaxFogZones> fogMaxOpacities{};
        std::array<float, kMaxFogZones> fogAltitudes{};
        std::array<float, kMaxFogZones> fogGroundLevels{};
        std::array<float, kMaxFogZones> fogEmissive{};
        float terrainWidth = 0.0f;
        float terrainHeight = 0.0f;
        float tileWidth = 0.0f;
        float heightmapScale = 4.0f;
        glm::vec3 cameraPos{0.0f};
        glm::mat4 inverseViewProjection{0.0f};
        float nearPlane = 0.1f;
        float farPlane = 10000.0f;
        int cameraFogIndex = -1;
        float cameraZoneDepth = 0.0f;
        KRRhiTexture* fogFields = nullptr;
        float fogNoiseStrength = 0.0f;
        float fogNoiseWorldScale = 1024.0f;
        float fogCeilingVariance = 0.0f;
        float fogCeilingWorldScale = 2048.0f;
        float skyRayLength = 2000.0f;
        float duskWeight = 0.0f;
        float nightWeight = 0.0f;
        bool mistActive = false;
    };

    // Everything the composite reads besides the frame's arguments, with the values held before
    // any setter runs.
    struct Settings {
        bool dofEnabled = true;
        float dofFocalDistance = 2000.0f, dofFocalRange = 4000.0f, dofMaxBlur = 4.0f;
        float paniniD = 0.0f;
        bool polarizedEnabled = false;
        float polarizedContrast = 1.3f, polarizedSaturation = 1.1f, polarizedBrightness = 0.85f;
        glm::vec3 polarizedTint{0.95f, 0.92f, 0.85f};
        int nightVisionMode = 0;
        float nvGreenIntensity = 2.0f, nvGreenTint = 0.85f, nvGreenContrast = 1.6f, nvGreenBrightness = 4.0f;
        glm::vec3 nvGreenColor{0.1f, 1.0f, 0.2f};
        float nvBWContrast = 1.8f, nvBWBrightness = 5.0f, nvNoiseFactor = 0.04f, nvVignetteStrength = 0.35f;
        float nvScanlineIntensity = 0.06f, nvBloomStrength = 0.4f;
        float nvTransitionProgress = -1.0f;
        int nvPreviousMode = 0;
        float ccGamma = 1.2f, ccBlackPoint = 0.088f;
        float crunchiness = 0.0f;
        bool hdrEnabled = true;
        float hdrExposure = 1.0f;
        float hdrPaperWhite = 200.0f, hdrPeakBrightness = 1000.0f, hdrShadowDetail = 0.5f;
        bool bloomEnabled = true;
        float bloomIntensity = 0.8f, bloomThreshold = 1.0f;
        float underwaterFogDensity = 0.015f, underwaterFogEnd = 300.0f;
        bool ssaoEnabled = true;
        float ssaoRadius = 0.5f, ssaoIntensity = 1.0f;
        bool mistEnabled = false;
        int mistSteps = 12;
        bool volumetricLightEnabled = true;
        float volumetricLightIntensity = 0.6f, volumetricFogBoost = 0.0f;
        float lightningFlash = 0.0f, lightningAfterglow = 0.0f;
        float stormFogIntensity = 0.0f;
        glm::vec3 stormFogColor{0.05f, 0.06f, 0.10f};
        float stormFogDensity = 0.0f, stormFogSkyHorizon = 0.0f, stormFogSkyZenith = 1.0f;
        float visionFogEnd = 0.0f;
        glm::vec3 visionFogColor{0.11f, 0.10f, 0.08f};
        glm::vec3 visionCenter{0.0f};
        glm::vec2 sunScreenPos{0.5f, 0.8f};
        glm::vec3 sunColor{1.0f, 0.95f, 0.85f};
        bool sunVisible = false;
        glm::mat4 projection{1.0f};
        glm::mat4 view{1.0f};
        bool scopeWarpActive = false;
        KRRhiTexture* scopeWarpTexture = nullptr;
        glm::vec2 scopeRectCenterUV{0.5f, 0.5f}, scopeRectHalfUV{0.5f, 0.5f};
        float scopeWarpMaxOffset = 0.14659f, scopeWarpCA = 0.35f, scopeEdgeStretch = 0.0f;
    };

    // Builds the scene buffers for a width × height window and loads the composite program from
    // shaderDirectory + "/shaders/"; an empty directory means no effect can ever be made. Throws
    // when the scene target cannot be built.
    KRPostProcessing(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory);
    ~KRPostProcessing();
    KRPostProcessing(const KRPostProcessing&) = delete;
    KRPostProcessing& operator=(const KRPostProcessing&) = delete;

    // The scene size for a scale (clamped to 0.25..2) on a window, within the device's texture
    // limit and 2^24 pixels; a scale of 1 or more never gives less than the window.
    static glm::ivec2 sceneSizeForWindow(float scale, int windowWidth, int windowHeight, int maxTextureSize);
    void sceneSizeFor(float scale, int& width, int& height) const;

    void resize(int width, int height);
    void setSceneScale(float scale);
    void setAntiAliasing(int samples, bool fxaa);

    // Frame: beginScene → world drawing (snapshotScene, HUD layer pairs) → endScene.
    void beginScene(const glm::vec4& clearColour);
    void endScene(bool isUnderwater, float waterDepth, float time, float waterLevel, float cameraY);
    void beginHudLayer();
    void endHudLayer();
    void snapshotScene();
    void rebindScene();
    void resolveMSAA();
    // Draws the device's full-screen quad with the program, depth and blending off.
    void drawQuad(ShaderProgram& program);

    // ---- settings: store and clamp; they take effect at the next endScene
    void setAreaFogData(const AreaFogData& fog) { m_fog = fog; }
    void setDepthOfField(bool enabled, float focalDistance, float focalRange, float maxBlur);
    void setPaniniProjection(float d);
    void setPolarizedLens(bool enabled, float contrast, float saturation, float brightness, const glm::vec3& tint);
    void setNightVision(int mode, float greenIntensity, float greenTint, float greenContrast, float greenBrightness,
                        const glm::vec3& greenColor, float bwContrast, float bwBrightness, float noiseFactor,
                        float vignetteStrength, float scanlineIntensity, float bloomStrength);
    void setNightVisionTransition(float progress, int previousMode);
    void setColorCorrection(float gamma, float blackPoint);
    void setCrunchiness(float crunchiness);
    void setHDR(bool enabled, float exposure);
    void setHDRCalibration(float paperWhite, float peakBrightness, float shadowDetail);
    void setBloom(bool enabled, float intensity, float threshold);
    void setUnderwaterVisibility(float visibility);
    void setSSAO(bool enabled, float radius, float intensity);
    void setVolumetricMist(bool enabled, int marchSteps);
    void setVolumetricLight(bool enabled, float intensity, float fogBoost);
    void setLightningFlash(float flash);
    void setLightningAfterglow(float afterglow);
    void setStormFog(float intensity, const glm::vec3& colour, float density, float skyHorizon, float skyZenith);
    void setVisionFog(float end, const glm::vec3& colour, const glm::vec3& centre);
    void setSunScreenData(const glm::vec2& positionNdc, const glm::vec3& colour, bool visible);
    void setViewProjection(const glm::mat4& projection, const glm::mat4& view);
    void setScopeWarp(bool active, KRRhiTexture* warpMap, const glm::vec2& centreUV, const glm::vec2& halfSizeUV,
                      float strength, float edgeStretch, float maxOffset, float chromaticSplit);

    const Settings& settings() const { return m_settings; }
    const AreaFogData& areaFog() const { return m_fog; }
    glm::ivec2 sceneSize() const { return {m_sceneWidth, m_sceneHeight}; }
    glm::ivec2 windowSize() const { return {m_windowWidth, m_windowHeight}; }
    float appliedSceneScale() const { return m_appliedSceneScale; }
    float requestedSceneScale() const { return m_requestedSceneScale; }
    int msaaSamples() const { return m_msaaActive; }
    bool fxaaActive() const { return m_fxaaActive; }
    bool hudLayerUsed() const { return m_hudLayerUsed; }
    KRRhiRenderTarget* activeSceneTarget() const;
    KRRhiTexture* sceneColour() const { return m_sceneColour.get(); }
    KRRhiTexture* sceneDepth() const { return m_sceneDepth.get(); }
    KRRhiTexture* snapshotColour() const { return m_snapshotColour.get(); }
    KRRhiTexture* snapshotDepth() const { return m_snapshotDepth.get(); }
    KRRhiTexture* hudColour() const { return m_hudColour.get(); }

    // Fields written directly by their owners.
    float sdrBrightness = 1.0f;
    float sunFill = 0.0f;
    float skyOpen = 1.0f;
    KRRhiTexture* sunCloudCover = nullptr;
    bool hdrDisplayOutput = false;
    float hdrDisplayHeadroom = 5.0f;
    int aquaticEyes = 0;
    float sunStrength = 1.0f;
    float underwaterSightCap = 0.0f;

    // The effect objects, made by their setters the first time the effect is switched on; null
    // while never switched on, without a shader folder, or after their shaders failed.
    KRBloom* bloom() const { return m_bloom.get(); }
    KRSSAO* ssao() const { return m_ssao.get(); }
    KRVolumetricLight* volumetricLight() const { return m_volumetricLight.get(); }
    KRVolumetricMist* volumetricMist() const { return m_volumetricMist.get(); }
    KRRhiTexture* lastVolumetricLightTexture() const { return m_lastVolumetricLightTexture; }

    // The active-effects line is logged on the first frame of the process and on changes; this
    // forgets the last set reported (tests).
    static void resetEffectsReport();

private:
    struct ScreenTextureKind;

    std::unique_ptr<KRRhiTexture> makeScreenTexture(int width, int height, const ScreenTextureKind& kind, const char* label);
    KRRhiFormat sceneColourFormat() const;
    void setupFramebuffer(int width, int height);
    void setupMSAAFramebuffer(int width, int height);
    void setupFXAAFramebuffer(int width, int height);
    bool setupHudLayer();
    bool setupSnapshot();
    void cleanupFramebuffer();
    void cleanupMSAAFramebuffer();
    void cleanupFXAAFramebuffer();
    void cleanupSnapshotFramebuffer();
    void cleanupHudLayer();
    void applyPendingSceneScale();
    void applyPendingAntiAliasing();
    void beginKeptPass(KRRhiRenderTarget* target, const char* label);
    bool sceneExceedsWindow() const;

    // Makes an effect object once; a failure is logged once and leaves the effect off for good.
    template <typename Effect>
    void createEffect(std::unique_ptr<Effect>& effect, bool& failed, const char* name);
    void resizeEffects();
    // The effect passes of the frame; their outputs, or null for an effect that did not run.
    struct EffectOutputs {
        KRRhiTexture* bloom = nullptr;
        KRRhiTexture* light = nullptr;
        KRRhiTexture* occlusion = nullptr;
        KRRhiTexture* mist = nullptr;
        KRRhiTexture* mistDepth = nullptr;
    };
    EffectOutputs runEffects(float time);
    bool bloomRuns() const;
    bool mistRuns() const;

    void setCompositeFrameUniforms(bool isUnderwater, float waterDepth, float time, float waterLevel, float cameraY);
    bool setAreaFogUniforms();
    void reportActiveEffects() const;
    bool compositeThroughFxaa() const;
    void bindCompositeInputs(bool areaFogBlock, const EffectOutputs& effects);
    void runFxaaPass();

    KRRhiDevice& m_device;
    std::string m_shaderDirectory;
    int m_windowWidth = 0, m_windowHeight = 0;
    int m_sceneWidth = 0, m_sceneHeight = 0;
    float m_requestedSceneScale = 1.0f;
    float m_appliedSceneScale = 1.0f;
    std::unique_ptr<KRRhiTexture> m_sceneColour, m_sceneDepth;
    std::unique_ptr<KRRhiRenderTarget> m_sceneTarget;
    std::unique_ptr<KRRhiTexture> m_msaaColour;
    std::unique_ptr<KRRhiRenderTarget> m_msaaTarget;
    int m_msaaRequested = 0, m_msaaApplied = 0, m_msaaActive = 0;
    bool m_msaaResolved = false;
    std::unique_ptr<KRRhiTexture> m_fxaaColour;
    std::unique_ptr<KRRhiRenderTarget> m_fxaaTarget;
    std::unique_ptr<ShaderProgram> m_fxaaProgram;
    bool m_fxaaRequested = false, m_fxaaActive = false;
    std::unique_ptr<KRRhiTexture> m_snapshotColour, m_snapshotDepth;
    std::unique_ptr<KRRhiRenderTarget> m_snapshotTarget;
    std::unique_ptr<KRRhiTexture> m_hudColour;
    std::unique_ptr<KRRhiRenderTarget> m_hudTarget;
    bool m_hudLayerUsed = false;
    std::unique_ptr<ShaderProgram> m_compositeProgram;
    std::unique_ptr<KRBloom> m_bloom;
    std::unique_ptr<KRSSAO> m_ssao;
    std::unique_ptr<KRVolumetricLight> m_volumetricLight;
    std::unique_ptr<KRVolumetricMist> m_volumetricMist;
    bool m_bloomFailed = false, m_ssaoFailed = false, m_volumetricLightFailed = false, m_volumetricMistFailed = false;
    KRRhiTexture* m_lastVolumetricLightTexture = nullptr;
    Settings m_settings;
    AreaFogData m_fog;
};
