// The frame's ground: brings the terrain renderer up to date with the camera, the rain, the
// weather veil, the rain occlusion map and the night-vision mode, lets the lighting phase draw the
// flashlight's shadow map, and draws the terrain with its sun shadows. Main thread only.
#pragma once
#include <functional>

#include <glm/vec3.hpp>

class Camera;
class KRRadarSystem;
class KRRainOcclusionMap;
class KRShadowManager;
class TerrainRenderer;
class Transform;
class V2MapRscFile;

class KRTerrainRenderPass {
public:
    struct Dependencies {
        std::function<TerrainRenderer*()> terrain;
        std::function<V2MapRscFile*()> resources;           // nothing is done without them
        std::function<bool()> playerUnderwater;             // empty: the camera counts as above water
        std::function<KRRadarSystem*()> radar;              // the equipment, for night vision
        std::function<KRRainOcclusionMap*()> rainOcclusion;
        std::function<KRShadowManager*()> shadows;
        std::function<void(double)> flashlightShadows;      // the lighting phase's flashlight shadow pass
        Transform* terrainTransform = nullptr;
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

private:
    void applyWeather(TerrainRenderer& terrain, const Frame& frame) const;

    Dependencies m_dependencies;
};
