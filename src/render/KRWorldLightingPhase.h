// The frame's lights: gathers the held lights, flashes, night, timed, structure and effect lights
// into the shared dynamic-light list (spot lights cut to what they can reach), fits and draws the
// viewer's flashlight shadow map, hands the flashlight to the terrain and the static objects, and
// draws the visible light beams. Main thread only.
#pragma once
#include "render/core/KRFlashlightState.h"
#include "render/core/KRLightSource.h"
#include "render/core/KRViewerTorch.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Camera;
class KRLightBeamRenderer;
class KRRhiDevice;
class KRRhiTexture;
class KRShadowManager;
class KRStaticObjectManager;
class KRTransientLightService;
class KRWorldModel;
class ShaderProgram;
class TerrainRenderer;
class V2MapFile;
class V2MapRscFile;

class KRWorldLightingPhase {
public:
    using LightList = std::vector<KRLightSource>;

    // The local player's flashlight.
    struct Flashlight {
        std::function<bool()> isOn;
        std::function<bool()> isNight;                                     // the hunt's hour is night
        std::function<KRLightSource(const glm::vec3&, const glm::vec3&)> lightAt; // held at the viewer
    };

    struct Dependencies {
        KRRhiDevice* device = nullptr;
        std::function<KRShadowManager*()> shadowManager;
        std::function<TerrainRenderer*()> terrain;
        std::function<KRStaticObjectManager*()> staticObjects;
        std::function<V2MapRscFile*()> mapResources;
        std::function<V2MapFile*()> map;
        Flashlight flashlight;
        KRTransientLightService* transientLights = nullptr;
        std::function<void(double, LightList&)> heldLights;      // lights carried by players
        std::function<void(LightList&)> nightLights;             // shine only at night (ship lights)
        std::function<void(double, LightList&)> timedLights;
        std::function<void(double, LightList&)> structureLights; // tower lamps
        std::function<void(LightList&)> effectLights;            // glowing spray
        // The terrain chunks drawn into the open flashlight pass with the given matrix.
        std::function<void(const glm::mat4&)> terrainDepth;
        // The creatures within the radius of the torch drawn with the animated caster program, whose
        // matrix is set; answers how many were drawn.
        std::function<int(ShaderProgram&, const glm::vec3&, float)> creatureCasters;
        std::string shaderDirectory; // empty: no beam renderer
        std::function<float()> dayStrength;
    };

    static constexpr float kDefaultDayStrength = 0.27f;
    static constexpr double kLogInterval = 5.0;

    explicit KRWorldLightingPhase(Dependencies dependencies);
    ~KRWorldLightingPhase();

    void beginFrame(const glm::vec3& viewPosition, const glm::vec3& viewDirection, double time);
    void renderFlashlightShadowPass(double time);
    void applyToStaticObjects();
    void renderBeams(const Camera& camera, KRRhiTexture* sceneDepth, int width, int height);

    bool torchActive() const { return m_torchActive; }
    const LightList& frameLights() const { return m_frameLights; }

private:
    void gatherLights(double time);
    void clipSpotLights();
    void fitFlashlight(const glm::vec3& viewPosition, const glm::vec3& viewDirection);
    void drawFlashlightCasters(KRShadowManager& manager, TerrainRenderer& terrain, double time);
    bool logDue(double time);

    Dependencies m_dependencies;
    KRLightSource m_torchLight;
    bool m_torchActive = false;
    KRViewerTorch::Source m_torch;
    KRFlashlightState m_flashlightState;
    LightList m_frameLights;
    std::unique_ptr<KRLightBeamRenderer> m_beams;
    double m_lastLog = -100.0;
};
