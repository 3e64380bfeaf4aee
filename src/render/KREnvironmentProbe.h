// A small cube of the world around the player for reflections and image-based light. Three cubes
// form a ring (current, previous, being captured); one face is captured per call, so a capture
// spreads over six frames. When the sixth face is done the new cube becomes current and the view
// cross-fades from the previous one.
#pragma once
#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <memory>

class Camera;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;

class KREnvironmentProbe {
public:
    // Draws the scene one face shows, with that face's camera, into the bound face target.
    using FaceRenderer = std::function<void(const Camera& faceCamera, int face)>;

    explicit KREnvironmentProbe(KRRhiDevice& device);
    ~KREnvironmentProbe();
    KREnvironmentProbe(const KREnvironmentProbe&) = delete;
    KREnvironmentProbe& operator=(const KREnvironmentProbe&) = delete;

    void initialize(int faceSize);
    void cleanup();
    void advanceBlend(float frameTime);
    void captureFace(int face, const glm::vec3& position, float farDistance, const FaceRenderer& render);
    // The next face of the cycle; true when it was the sixth and the captured cube became current.
    bool captureNextFace(const glm::vec3& position, float farDistance, const FaceRenderer& render);
    void capture(const glm::vec3& position, float farDistance, const FaceRenderer& render);
    void promoteCapture();
    bool shouldUpdate();

    bool isInitialized() const { return m_initialized; }
    bool hasCaptured() const { return m_hasCaptured; }
    int faceSize() const { return m_faceSize; }
    int nextFace() const { return m_nextFace; }
    float blend() const { return m_blend; }
    KRRhiTexture* currentCubemap() const { return m_cubes[static_cast<std::size_t>(m_current)].get(); }
    KRRhiTexture* previousCubemap() const { return m_cubes[static_cast<std::size_t>(m_previous)].get(); }

    float blendDuration = 0.6f;

private:
    void completeCapture();

    KRRhiDevice& m_device;
    std::array<std::unique_ptr<KRRhiTexture>, 3> m_cubes;
    std::array<std::array<std::unique_ptr<KRRhiRenderTarget>, 6>, 3> m_faceTargets;
    std::unique_ptr<KRRhiTexture> m_depth;
    int m_current = 0;
    int m_previous = 1;
    int m_capture = 2;
    float m_blend = 1.0f;
    int m_faceSize = 128;
    int m_updateInterval = 3;
    int m_updateCounter = 0;
    int m_nextFace = 0;
    bool m_initialized = false;
    bool m_hasCaptured = false;
};
