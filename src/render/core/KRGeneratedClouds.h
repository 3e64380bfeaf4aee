// Generated clouds: a stack of at most eight cloud layers ray-marched over the skybox. The map's
// resource file creates and owns it when its cloud mode is "generated"; the legacy sky hands it a
// CloudFrame once per view and frame.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "legacy/KRCloudLayer.h"
#include "render/core/KRSkyComposition.h"

class KRRhiDevice;
class KRRhiTexture;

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

    const std::vector<KRCloudLayer>& layers() const { return m_layers; }
    float renderScale() const { return m_renderScale; }
    float temporalBlend() const { return m_temporalBlend; }
    std::uint32_t cloudSeed() const { return m_composition.seed; }
    const KRSkyComposition& composition() const { return m_composition; }
    const std::filesystem::path& runtimeFolder() const { return m_runtimeFolder; }
    // The erosion noise as a tiling 64³ two-channel 3D texture; null when the device refused it.
    KRRhiTexture* noiseVolume() const { return m_noiseVolume.get(); }

    // Where random seeds come from (tests replace it); null restores /dev/urandom.
    static void setRandomSource(std::function<std::uint32_t()> source);

private:
    void uploadNoiseVolume();

    KRRhiDevice& m_device;
    std::filesystem::path m_runtimeFolder;
    float m_renderScale = 1.0f;
    float m_temporalBlend = 0.85f;
    KRSkyComposition m_composition{1};
    std::vector<KRCloudLayer> m_layers;
    std::unique_ptr<KRRhiTexture> m_noiseVolume;
};
