// The frame phase of the environment probe: decides when a capture starts (at most one every
// 2 s, when the player has crossed into another 128-unit cell or the cube is 10 s old), captures
// one face a frame through the scene, hands the finished cube to the IBL processor one step a
// frame, and gives the first-person view its reflection cubes and fallback images.
#pragma once
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <string>

class Camera;
class KREnvironmentProbe;
class KRGameConfiguration;
class KRIBLProcessor;
class KRRhiTexture;

class KREnvironmentProbePhase {
public:
    // What a probe face shows: the terrain with its objects and the sky.
    class Scene {
    public:
        virtual ~Scene() = default;
        // Draws the terrain (its view distance limited for the face), its objects, then the sky.
        virtual void drawFace(const Camera& faceCamera, float captureFarDistance) = 0;
        // Gives the terrain its level of detail for the real camera back after a face.
        virtual void restoreView(const Camera& camera) = 0;
    };
    // The first-person view's reflection inputs.
    class Viewer {
    public:
        virtual ~Viewer() = default;
        // Null when the file does not load.
        virtual std::unique_ptr<KRRhiTexture> loadTGATexture(const std::string& path) = 0;
        virtual void setFallbackImages(KRRhiTexture* environment, KRRhiTexture* specular) = 0;
        // Stores the cube (and, when none is set yet, as the previous one) with the camera's orientation.
        virtual void setEnvironmentCubemap(KRRhiTexture* cube, const Camera& camera) = 0;
        virtual void setPreviousCubemap(KRRhiTexture* cube) = 0;
        virtual void setEnvironmentBlend(float blend) = 0;
        virtual void setEnvironmentLive(bool live) = 0;
    };

    struct Dependencies {
        KREnvironmentProbe* probe = nullptr;
        KRIBLProcessor* ibl = nullptr;
        std::function<Scene*()> scene;   // empty or null while no terrain is loaded
        std::function<Viewer*()> viewer; // the first-person view, when there is one
        const KRGameConfiguration* config = nullptr;
        KRRhiTexture* fallbackCubemap = nullptr;
    };
    struct Frame {
        const Camera* camera = nullptr;
        double now = 0.0;      // seconds
        float frameTime = 0.0f;
    };

    static constexpr float kCellSize = 128.0f;
    static constexpr double kStaleSeconds = 10.0;
    static constexpr double kMinimumSpacingSeconds = 2.0;

    explicit KREnvironmentProbePhase(Dependencies dependencies);
    ~KREnvironmentProbePhase();
    KREnvironmentProbePhase(const KREnvironmentProbePhase&) = delete;
    KREnvironmentProbePhase& operator=(const KREnvironmentProbePhase&) = delete;

    // x and z each rounded to the nearest multiple of 128, halves away from zero.
    static glm::vec2 quantizeAnchor(const glm::vec3& position);

    void run(const Frame& frame);

    bool capturePending() const { return m_capturePending; }
    bool iblPending() const { return m_iblPending; }
    const glm::vec3& captureAnchor() const { return m_captureAnchor; }

private:
    bool reflectionsOn() const;
    // True while captures are wanted (reflections on), even when one could not happen this frame.
    bool runCapture(const Frame& frame);
    void startCaptureIfDue(const Frame& frame, const glm::vec2& anchor);
    void captureFace(const Frame& frame, Scene& scene);
    void runIblStep(bool capturing);
    void feedViewer(const Frame& frame, bool capturing);
    void loadFallbackImages(Viewer& viewer);

    Dependencies m_deps;
    glm::vec3 m_captureAnchor{0.0f};
    float m_captureFarDistance = 0.0f;
    bool m_capturePending = false;
    glm::vec2 m_lastAnchor{0.0f};
    bool m_hasLastAnchor = false;
    double m_lastCaptureStart = -1000.0;
    double m_lastCaptureCompletion = -1000.0;
    bool m_iblPending = false;
    int m_iblWaitCounter = 0;
    std::unique_ptr<KRRhiTexture> m_fallbackEnvironment;
    std::unique_ptr<KRRhiTexture> m_fallbackSpecular;
    bool m_imagesLoaded = false;
};
