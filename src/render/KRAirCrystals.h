// Glinting dust and ice crystals hanging in sun shafts: tens of thousands of tumbling flakes in a
// box of air that follows the camera, each flashing when its facet mirrors the sun into the eye,
// and shown only where the viewer sees a god-ray shaft. Every mote's motion and light is worked
// out in the vertex shader from a fixed seed and the clock; the CPU uploads the seeds once and
// issues one instanced draw a frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/core/KRParticleLighting.h"

class Camera;
class KRRhiBuffer;
class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;

class KRAirCrystals {
public:
    static constexpr glm::vec3 kExtent{64.0f, 32.0f, 64.0f}; // the box of air round the camera
    static constexpr int kMaxCrystals = 32000;
    static constexpr int kCrystalsPerDensity = 16000;

    struct Frame {
        const Camera* camera = nullptr;
        KRParticleLighting lighting;
        glm::vec3 sunDirection{0.0f, -1.0f, 0.0f}; // the way the sunlight travels
        double time = 0.0;
        float weather = 0.0f;     // the weather's effective intensity, 0 when clear
        float density = 1.0f;     // the video setting, 0..2
        bool underWater = false;
        KRRhiTexture* godRays = nullptr; // last frame's shafts; none draws nothing
    };

    // The program from basePath's shaders/air_crystals stages; when it fails to build, the motes
    // are off for good (one log line) and nothing else is made.
    KRAirCrystals(KRRhiDevice& device, const std::string& basePath);
    ~KRAirCrystals();
    KRAirCrystals(const KRAirCrystals&) = delete;
    KRAirCrystals& operator=(const KRAirCrystals&) = delete;

    void render(const Frame& frame);

    // The seed of every crystal: home x, y, z in the box and its own random value, all in [0, 1).
    static std::vector<glm::vec4> seeds();
    // How many crystals a frame draws: 0 when none would show.
    static int visibleCount(const Frame& frame);
    static float glintScale(const Frame& frame);
    bool usable() const { return m_program != nullptr; }

private:
    void buildGeometry();
    void writeUniforms(const Frame& frame);

    KRRhiDevice& m_device;
    std::unique_ptr<ShaderProgram> m_program;
    std::unique_ptr<KRRhiBuffer> m_quad;
    std::unique_ptr<KRRhiBuffer> m_seeds;
};
