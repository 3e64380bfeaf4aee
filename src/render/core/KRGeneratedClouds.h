// Generated clouds: a stack of at most eight cloud layers ray-marched over the skybox. The map's
// resource file creates and owns it when its cloud mode is "generated"; the legacy sky hands it a
// CloudFrame once per view and frame.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "legacy/KRCloudLayer.h"
#include "render/core/KRCloudDrift.h"
#include "render/core/KRSkyComposition.h"

class KRRhiBuffer;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiShaderProgram;
class KRRhiTexture;
class ShaderProgram;

// Which view the clouds are drawn for.
enum CloudView : int { CloudViewMain = 0, CloudViewWaterReflection = 1, CloudViewEnvironmentProbe = 2 };

// What the legacy sky knows of the frame, for one view.
struct CloudFrame {
    CloudView view = CloudViewMain;
    glm::mat4 viewMatrix{1.0f};    // rotation only
    glm::mat4 projection{1.0f};
    glm::vec3 skyColor{0.0f};      // 0..1
    glm::vec3 horizonColor{0.0f};
    int timeOfDay = 0;             // 0 day, 1 dusk, 2 night
    float timeOfDayPosition = 2.0f;
    bool continuousTimeOfDay = false;
    float visibilityMultiplier = 1.0f;
    float dawnFogIntensity = 0.0f;
    float rainIntensity = 0.0f;
    float weatherCover = 0.0f;
    float snowShare = 0.0f;
    float lightningFlash = 0.0f;
    glm::vec3 sunWorldDir{0.0f, 1.0f, 0.0f};
    glm::vec3 sunColor{1.0f};
    bool hdrEnabled = false;
    glm::vec2 windDirection{1.0f, 0.3f};
    float windSpeed = 1.0f;
};

class KRGeneratedClouds {
public:
    static constexpr std::size_t kMaxLayers = 8;
    static constexpr int kViewCount = 3;

    // One view's off-screen cloud layer and the two histories its temporal resolve swaps between.
    struct ViewTarget {
        std::unique_ptr<KRRhiTexture> layerTexture;
        std::unique_ptr<KRRhiRenderTarget> layerTarget;
        int width = 0;
        int height = 0;
        std::array<std::unique_ptr<KRRhiTexture>, 2> historyTextures;
        std::array<std::unique_ptr<KRRhiRenderTarget>, 2> historyTargets;
        int historyIndex = 0; // the history texture holding the last result
        bool historyValid = false;
        glm::mat4 previousViewProjection{1.0f};
    };

    // The texture holding the main view's finished cloud layer this frame; null when the main
    // view drew straight into the frame. The legacy sky hands it out as its cloud cover.
    KRRhiTexture* mainViewCloudTexture = nullptr;

    // runtimeFolder: shaders are under its "shaders" folder, images by their relative paths. Bakes
    // the noise volume and uploads it to the device.
    KRGeneratedClouds(KRRhiDevice& device, std::filesystem::path runtimeFolder, std::vector<KRCloudLayer> layers);
    ~KRGeneratedClouds();

    // Sorts the layers highest first and keeps the lowest eight (with a log line when there are more).
    void setLayers(std::vector<KRCloudLayer> layers);
    // Kept in 0.25 .. 1.
    void setRenderScale(float scale);
    // Kept in 0 .. 0.95.
    void setTemporalBlend(float blend);
    // 0 asks for a random seed (a random 0 or 1 becomes 1). The sky's composition follows the seed.
    void setCloudSeed(std::uint32_t seed);
    // Draws the layers for one view into the bound target.
    void render(const CloudFrame& frame);
    // Does the first draw's one-time work now, at set-up: makes the main view's targets for a
    // frame of width x height and draws once off-screen, so that the driver finishes building
    // the programs. The first frame then makes nothing new. Leaves the clouds' state as it was.
    void prepare(int width, int height);
    void releaseDensityTextures();
    // Makes the target's textures at width x height unless they already are; false below 1 pixel
    // or when the device refuses one. A new allocation starts without history.
    bool ensureTarget(ViewTarget& target, int width, int height);
    void releaseTarget(ViewTarget& target);

    const std::vector<KRCloudLayer>& layers() const { return m_layers; }
    float renderScale() const { return m_renderScale; }
    float temporalBlend() const { return m_temporalBlend; }
    std::uint32_t cloudSeed() const { return m_composition.seed; }
    const KRSkyComposition& composition() const { return m_composition; }
    const std::filesystem::path& runtimeFolder() const { return m_runtimeFolder; }
    // The erosion noise as a tiling 64³ two-channel 3D texture; null when the device refused it.
    KRRhiTexture* noiseVolume() const { return m_noiseVolume.get(); }
    // Null when the image did not load.
    KRRhiTexture* blueNoise() const { return m_blueNoise.get(); }
    // The layer's density tile; null when it has none (it is then drawn from procedural noise).
    KRRhiTexture* densityTile(std::size_t layer) const;
    const ViewTarget& viewTarget(CloudView view) const { return m_targets[static_cast<std::size_t>(view)]; }
    const KRCloudDrift& drift() const { return m_drift; }

    // Where random seeds come from (tests replace it); null restores /dev/urandom.
    static void setRandomSource(std::function<std::uint32_t()> source);

private:
    void uploadNoiseVolume();
    void buildCube();
    std::unique_ptr<ShaderProgram> buildProgram(const char* vertex, const char* fragment) const;
    void advance(const CloudFrame& frame);
    void draw(const CloudFrame& frame, int viewportWidth, int viewportHeight);
    KRRhiTexture* renderOffscreen(const CloudFrame& frame, ViewTarget& target, float blend);
    KRRhiTexture* resolve(const CloudFrame& frame, ViewTarget& target, float blend);
    void composite(KRRhiTexture& result, const ViewTarget& target);
    void drawLayers(const CloudFrame& frame, bool composite);
    void updateLayerAmounts(const CloudFrame& frame);
    void writeLayerUniforms(KRRhiShaderProgram& program) const;
    void writeFrameUniforms(KRRhiShaderProgram& program, const CloudFrame& frame) const;

    KRRhiDevice& m_device;
    std::filesystem::path m_runtimeFolder;
    std::unique_ptr<ShaderProgram> m_marchProgram;
    std::unique_ptr<ShaderProgram> m_compositeProgram;
    std::unique_ptr<ShaderProgram> m_resolveProgram;
    std::unique_ptr<KRRhiTexture> m_noiseVolume;
    std::unique_ptr<KRRhiTexture> m_blueNoise;
    int m_blueNoiseSize = 0;
    float m_renderScale = 1.0f;
    KRSkyComposition m_composition{1};
    double m_compositionStart = -1.0;
    double m_frameTime = 0.0; // process seconds of the frame being drawn
    KRCloudDrift m_drift;
    std::array<ViewTarget, kViewCount> m_targets;
    float m_temporalBlend = 0.85f;
    std::vector<KRCloudLayer> m_layers;
    std::vector<std::unique_ptr<KRRhiTexture>> m_densityTiles;
    std::unique_ptr<KRRhiBuffer> m_cube;
};
