// The visible beams of torches and spot lamps in the night air, and the glare of a lamp that points
// at the viewer. A beam is two additive cone shells (outer and inner) faded so they read as lit
// air; the glare is a camera-facing sprite. The world lighting phase draws them once a frame after
// the opaque world, from the frame's held lights.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Camera;
class KRRhiBuffer;
class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;
struct KRLightSource;

class KRLightBeamRenderer {
public:
    struct Frame {
        const Camera* camera = nullptr;
        KRRhiTexture* sceneDepth = nullptr; // the frame's depth snapshot, when one was taken
        int screenWidth = 0;
        int screenHeight = 0;
        float daylight = 0.0f;   // 0 night .. 1 noon
        float airScatter = 1.0f;
    };

    static constexpr int kConeSegments = 32;

    // Programs from shaderFolder's light_beam and light_glare stages; a program that fails is logged
    // and stays absent (no beams at all without the beam program, no glare without the glare one).
    KRLightBeamRenderer(KRRhiDevice& device, const std::string& shaderFolder);
    ~KRLightBeamRenderer();
    KRLightBeamRenderer(const KRLightBeamRenderer&) = delete;
    KRLightBeamRenderer& operator=(const KRLightBeamRenderer&) = delete;

    // Draws the beams and glares of the held lights into the bound target.
    void render(const Frame& frame);

    static bool hasBeam(const KRLightSource& light);
    // Columns right, up and the unit direction, then the light's position.
    static glm::mat4 beamBasis(const KRLightSource& light);
    // The glare's share seen from the eye: 0 outside the spill, rising smoothly to 1 inside the
    // inner cone; 0 with the eye at the lamp.
    static float glareInCone(const KRLightSource& light, const glm::vec3& eye);
    // The unit cone along +z: one triangle a segment, position and normal per vertex.
    static std::vector<float> coneVertices();

    bool hasBeamProgram() const { return m_beamProgram != nullptr; }
    bool hasGlareProgram() const { return m_glareProgram != nullptr; }

private:
    std::unique_ptr<ShaderProgram> buildProgram(const std::string& folder, const char* name, const char* failure) const;
    void buildCone();
    void buildQuad();
    void buildFallbackDepth();
    void drawBeams(const Frame& frame, const glm::mat4& view);
    void drawGlares(const Frame& frame, const glm::mat4& view);

    KRRhiDevice& m_device;
    std::unique_ptr<ShaderProgram> m_beamProgram;
    std::unique_ptr<KRRhiBuffer> m_cone;
    int m_coneVertexCount = 0;
    std::unique_ptr<ShaderProgram> m_glareProgram;
    std::unique_ptr<KRRhiBuffer> m_quad;
    std::unique_ptr<KRRhiTexture> m_fallbackDepth;
};
