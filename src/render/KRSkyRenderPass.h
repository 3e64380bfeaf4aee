// The frame's early sky step, after the terrain: the procedural sky or else the map's legacy sky
// with its clouds, then the moon, then the sun, which learns how clear the legacy sky is toward it
// and gets its cloud cover. So far without the weather and wind systems and the lightning bolts.
#pragma once
#include <functional>
#include <string>

class Camera;
class KRMoonRenderer;
class KRProceduralSky;
class KRRhiDevice;
class KRSunRenderer;
class V2Sky;

class KRSkyRenderPass {
public:
    // Each getter may be empty and each pointer null: that collaborator is missing.
    struct Dependencies {
        std::function<KRProceduralSky*()> proceduralSky;
        std::function<V2Sky*()> legacySky;
        std::function<KRMoonRenderer*()> moon;
        std::function<KRSunRenderer*()> sun;
        const float* dayLength = nullptr; // minutes, positive while a day cycle runs
        const int* renderWidth = nullptr;
        const int* renderHeight = nullptr;
        KRRhiDevice* device = nullptr;
        std::string shaderDirectory;
    };

    struct Frame {
        const Camera* camera = nullptr; // without one nothing is drawn
        float rainIntensity = 0.0f;     // 0 to 1, while it rains
        float weatherIntensity = 0.0f;
        bool storm = false;
    };

    explicit KRSkyRenderPass(Dependencies dependencies);

    void run(const Frame& frame);

private:
    // Draws the procedural or legacy sky; the legacy sky when it was used this frame.
    V2Sky* drawSky(const Frame& frame);
    // Opposite the sun while a day cycle runs (fading in as the sun sets), else along its direction.
    void drawMoon(const Frame& frame, V2Sky* legacySky, KRSunRenderer* sun);
    void drawSun(const Frame& frame, V2Sky* legacySky, KRSunRenderer& sun);

    Dependencies m_dependencies;
};
