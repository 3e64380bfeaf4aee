// The end of the scene part of a game frame: gathers the frame's settings (the options' live
// values, the configuration, the terrain's fog zones, the camera, sun and moon, the equipment, the
// scope, lightning and the underwater state), hands them to the post-processing chain, draws the
// in-scene HUD layer and resolves and composites the scene.
//
// The collaborators above the renderer reach it through the records and interfaces below.
#pragma once
#include "render/KRPostProcessing.h"

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <optional>

class Camera;
class KRDayClock;
class KRGameConfiguration;
class KRLightningSystem;
class KRRhiDevice;
class KRRhiTexture;
class KRTerrainRayScene;

class KRPostProcessPhase {
public:
    // One of the terrain's fog zones as its own fog inputs hold it.
    struct FogZone {
        glm::vec3 colour{0.0f};
        float limit = 0.0f, transparency = 0.0f, maxOpacity = 0.0f, altitude = 0.0f, groundLevel = 0.0f;
        float emissive = 0.0f;
    };
    // The terrain's fog and lighting state the phase reads and writes.
    class Terrain {
    public:
        virtual ~Terrain() = default;
        virtual bool areaFogLocked() const = 0;
        virtual bool areaFog() const = 0;
        virtual void setAreaFog(bool on) = 0;
        virtual void setMist(bool on) = 0;
        virtual std::vector<FogZone> fogZones() const = 0;
        virtual bool cameraInDenseFogZone() const = 0;
        virtual int timeOfDay() const = 0; // 0 day, 1 dusk, 2 night
        virtual KRTerrainRayScene* shadowRayScene() const = 0;
        virtual glm::vec4 size() const = 0; // width, height, tile width, height-map scale
        virtual float underwaterFog() const = 0;
        // HDR, cloud shadow strength, sun sheen and the classic lightmap switch.
        virtual void applyLighting(bool hdr, float cloudShadowStrength, float sunSheen, bool classicLightmap) = 0;
    };
    struct Water {
        bool inWater = false;
        bool underwater = false;
        float waterLevel = 0.0f;
        float waterDepth = 0.0f;
    };
    // The options menu's live video values.
    struct MenuValues {
        bool worldAreaFog = false, volumetricMist = false, hdr = true, bloom = true, ssao = true;
        float gamma = 1.2f, blackPoint = 0.088f, textureBrightness = 1.0f;
        float paperWhite = 200.0f, peakBrightness = 1000.0f, shadowDetail = 0.5f;
        float underwaterVisibility = 1.0f, crunchiness = 0.0f, cloudShadowStrength = 1.0f;
        bool classicTerrainLighting = false;
        int msaaSamples = 0;
        bool fxaa = false;
    };
    struct NightVision {
        int mode = 0;
        std::array<float, 4> green{1.5f, 0.8f, 1.4f, 1.8f}; // intensity, tint, contrast, brightness
        glm::vec3 colour{0.1f, 1.0f, 0.2f};
        std::array<float, 6> rest{1.6f, 2.0f, 0.03f, 0.4f, 0.05f, 0.3f};
    };
    // The equipment system: binoculars with their lens, night vision and its transition.
    struct Equipment {
        bool binocularsUp = false;
        bool lensOn = false;
        glm::vec3 lens{1.3f, 1.1f, 0.85f};
        glm::vec3 lensColour{0.95f, 0.92f, 0.85f};
        bool nightVisionOn = false; // switched on, not suppressed, mode not 0
        NightVision nightVision;
        float transitionProgress = -1.0f;
        int transitionMode = 0;
    };
    // A scope the first-person view shows, fully raised.
    struct Scope {
        KRRhiTexture* texture = nullptr;
        glm::vec3 rect{0.0f}; // x, y, size in pixels
        glm::ivec2 screen{0};
        float presence = 1.0f;
        float warpAmount = 0.0f;
    };
    struct Sun {
        glm::vec3 direction{0.0f, 1.0f, 0.0f};
        // Writes the screen position of a direction; true when it is on screen.
        std::function<bool(const glm::vec3&, glm::vec2&)> projectToScreen;
        float discStrength = 0.0f;
        float discSecond = 1.0f;
        KRRhiTexture* discTexture = nullptr;
    };

    struct Dependencies {
        KRRhiDevice* device = nullptr;
        std::function<KRPostProcessing*()> postProcessing;
        std::function<Terrain*()> terrain;
        std::function<std::optional<Water>()> player; // empty without a player
        std::function<std::optional<MenuValues>()> menu;
        std::function<std::optional<Equipment>(double now)> equipment;
        std::function<std::optional<Scope>()> scope;
        std::function<std::optional<glm::vec3>()> ownFocus; // distance, range, strength
        std::function<std::optional<Sun>()> sun;
        std::function<bool()> hasMoon;
        std::function<bool()> closeFocus;
        // Draws the dials, binocular and night-vision overlays into the HUD layer; told whether
        // night vision is on, the binoculars are up and the weapon is to be redrawn.
        std::function<void(bool nightVision, bool binoculars, bool redrawWeapon)> drawHudLayer;
        std::function<bool()> dialsVisible;
        const KRDayClock* dayClock = nullptr;
        const float* cameraFov = nullptr;
        const KRLightningSystem* lightning = nullptr;
        const KRGameConfiguration* config = nullptr;
        const float* nearPlane = nullptr;
        const float* viewDistance = nullptr;
        // The chain's output height in fullscreen, when the video manager knows it.
        std::function<int()> outputHeight;
    };
    struct Frame {
        const Camera* camera = nullptr;
        double now = 0.0;
        bool weaponViewHidden = false;
        bool weaponRedrawHidden = false;
    };

    explicit KRPostProcessPhase(Dependencies dependencies);
    ~KRPostProcessPhase();

    void run(const Frame& frame);

    // The sun's weight and the direction that carries it (the moon's while it takes over).
    static std::pair<glm::vec3, float> skyLight(glm::vec3 sunDirection, bool dayCycle, bool hasMoon);
    // The scene scale the panini projection asks for (1 without it).
    static float paniniScale(float d, float supersample, float fovDegrees, const glm::mat4& projection);

private:
    struct Context;

    void setAreaFog(Context& context);
    void setLensAndOverlays(Context& context);
    void setColourAndMenu(Context& context);
    void setProjectionAndSun(Context& context);

    Dependencies m_deps;
};
