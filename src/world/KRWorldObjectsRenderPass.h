// The frame pass that draws the map's objects after the terrain and sky: the world object models
// of the resource file through the terrain renderer, then the static props of the map's
// configuration, lit with image-based light once its maps are ready.
#pragma once
#include "config/KRGameConfigurationRecords.h"

#include <glm/vec3.hpp>

#include <functional>

class Camera;
class KRStaticObjectManager;
class ShaderProgram;
class TerrainRenderer;

class KRWorldObjectsRenderPass {
public:
    struct Dependencies {
        std::function<TerrainRenderer*()> terrain;
        std::function<KRStaticObjectManager*()> staticObjects;
        // Whether the image-based light maps are ready, and their binding to a PBR program.
        std::function<bool()> imageLightReady;
        std::function<void(ShaderProgram&)> bindImageLight;
        const KRGameConfigurationRecords::VideoConfig* video = nullptr; // read for objectBillboardRange
        std::function<void()> lights;       // the world lighting's hand-off to the static props
        const float* windStrength = nullptr;
        const float* windSecond = nullptr;
    };
    struct Frame {
        const Camera* camera = nullptr;
        double deltaTime = 0.0;
        bool objectsEnabled = true;
        bool worldModelsEnabled = true;
        glm::vec3 fogColor{0.0f};
    };

    explicit KRWorldObjectsRenderPass(Dependencies dependencies);
    ~KRWorldObjectsRenderPass();

    void run(const Frame& frame);

private:
    void drawStaticProps(const Frame& frame, TerrainRenderer& terrain, KRStaticObjectManager& props);
    static void setImageLight(bool on);

    Dependencies m_deps;
};
