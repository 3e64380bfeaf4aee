// The frame's ground: brings the terrain renderer up to date with the player and the sea at their
// place, the rain, the weather veil, the rain occlusion map and the night-vision mode, lets the
// lighting phase draw the flashlight's shadow map, draws the terrain with its sun shadows and then
// the decals lying on it (footprints, the blood trail, scorch marks), all lit alike. Main thread.
//
// The player and the decal renderers sit beside or above the renderer; each reaches it through one
// of the small interfaces below, which the session's wiring implements over the real objects.
#pragma once
#include <cstdint>
#include <functional>

#include <glm/vec3.hpp>

class Camera;
class KRGameConfiguration;
class KRRadarSystem;
class KRRainOcclusionMap;
class KRShadowManager;
class TerrainRenderer;
class Transform;
class V2MapRscFile;

class KRTerrainRenderPass {
public:
    // The local player as the ground sees it.
    class Player {
    public:
        virtual ~Player() = default;
        virtual glm::vec3 position() const = 0;
        virtual bool isUnderwater() const = 0;
        // True when the player's death in water gives the water a focus point and radius.
        virtual bool deathWaterFocus(glm::vec3& point, float& radius) const = 0;
        virtual void setSeaState(float waveAmplitude, float swellAmplitude, double time) = 0;
    };

    // What every decal renderer is lit with, in the order the renderers keep it.
    struct DecalLighting {
        glm::vec3 sunColour{1.0f};
        float sunFactor = 1.0f;
        float ambientFactor = 1.0f;
        float visibilityMultiplier = 1.0f;
        std::int32_t timeOfDay = 0;
        std::int32_t lightAmplificationMode = 0;
        float weatherVeil = 0.0f;
        glm::vec3 cameraPosition{0.0f};
        glm::vec3 lightDirection{-0.4f, -0.85f, -0.4f};
        glm::vec3 distanceColour{0.0f};
    };
    // Footprints, the blood trail or the scorch marks.
    class Decals {
    public:
        virtual ~Decals() = default;
        virtual bool hasDecals() const = 0; // the trail's active slots, the scorch marks' count
        virtual void setLighting(const DecalLighting& lighting) = 0;
        virtual void render(const Camera& camera, double time) = 0;
    };

    struct Dependencies {
        std::function<TerrainRenderer*()> terrain;
        std::function<V2MapRscFile*()> resources;           // nothing is done without them
        std::function<Player*()> player;                    // none: above water, no sea state, no death focus
        std::function<KRRadarSystem*()> radar;              // the equipment, for night vision
        std::function<KRRainOcclusionMap*()> rainOcclusion;
        std::function<KRShadowManager*()> shadows;
        std::function<Decals*()> footprints;
        std::function<Decals*()> bloodTrail;
        std::function<Decals*()> scorch;
        std::function<void(double)> flashlightShadows;      // the lighting phase's flashlight shadow pass
        Transform* terrainTransform = nullptr;
        const KRGameConfiguration* configuration = nullptr; // the sun's "dayStrength" and "ambientScale"
        const bool* groundFlag = nullptr;
    };

    struct Frame {
        const Camera* camera = nullptr; // null: nothing is updated or drawn
        double time = 0.0;
        bool drawGround = true;
        float rainIntensity = 0.0f;
        float weatherVeil = 0.0f;
        glm::vec3 weatherVeilTint{1.0f};
    };

    explicit KRTerrainRenderPass(Dependencies dependencies);
    void run(const Frame& frame);

    // The light amplification of the radar's night vision: 1 or 2 while the gear is carried, on and
    // in one of those modes; 0 otherwise (the flashlight mode 3 included).
    static int lightAmplificationMode(const KRRadarSystem* radar);
    // The decals' lighting of this frame from the model globals, the configuration and the sun.
    static DecalLighting decalLighting(const KRGameConfiguration* configuration, const KRShadowManager* shadows,
                                       const Camera& camera, float weatherVeil);

private:
    void applyPlayer(TerrainRenderer& terrain, double time) const;
    void applyWeather(TerrainRenderer& terrain, const Frame& frame) const;
    void drawDecals(const Frame& frame) const;

    Dependencies m_dependencies;
};
