// Split-sum image-based light from an environment cube: a diffuse irradiance cube, a specular cube
// prefiltered over five roughness levels and the BRDF integration table. The work can be spread
// over six frames, one irradiance cube or one prefilter level a step.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string>

class KRRhiBuffer;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class ShaderProgram;

class KRIBLProcessor {
public:
    static constexpr int kIrradianceSide = 32;
    static constexpr int kPrefilterSide = 128;
    static constexpr int kPrefilterLevels = 5;
    static constexpr int kBrdfSide = 512;

    // Shaders come from baseFolder + "/shaders/". Throws when a program cannot be built.
    KRIBLProcessor(KRRhiDevice& device, const std::string& baseFolder);
    ~KRIBLProcessor();
    KRIBLProcessor(const KRIBLProcessor&) = delete;
    KRIBLProcessor& operator=(const KRIBLProcessor&) = delete;

    void generateBRDFLUT();
    // All of the processing at once; image-based light is ready afterwards.
    void processEnvironmentMap(KRRhiTexture& cube, int faceSize);
    // One sixth of it, on the cube given at the first step of a pass; true when the pass is
    // done, which makes image-based light ready.
    bool processEnvironmentMapStep(KRRhiTexture& cube, int faceSize);
    // Sets the three sampler units and binds each texture there is.
    void bind(ShaderProgram& program, int irradianceUnit, int prefilteredUnit, int brdfUnit) const;

    bool processed() const { return m_processed; }
    KRRhiTexture* irradiance() const { return m_irradiance.get(); }
    KRRhiTexture* prefiltered() const { return m_prefiltered.get(); }
    KRRhiTexture* brdfTable() const { return m_brdf.get(); }

private:
    void generateIrradianceMap(KRRhiTexture& cube);
    void generatePrefilteredMipLevel(KRRhiTexture& cube, int level);
    void convolve(ShaderProgram& program, KRRhiRenderTarget& target);
    void setupCube();

    KRRhiDevice& m_device;
    std::unique_ptr<ShaderProgram> m_irradianceProgram;
    std::unique_ptr<ShaderProgram> m_prefilterProgram;
    std::unique_ptr<ShaderProgram> m_brdfProgram;
    std::unique_ptr<KRRhiTexture> m_irradiance;
    std::unique_ptr<KRRhiTexture> m_prefiltered;
    std::unique_ptr<KRRhiTexture> m_brdf;
    std::array<std::unique_ptr<KRRhiRenderTarget>, 6> m_irradianceFaces;
    std::array<std::array<std::unique_ptr<KRRhiRenderTarget>, 6>, kPrefilterLevels> m_prefilterFaces;
    std::unique_ptr<KRRhiBuffer> m_cube;
    KRRhiVertexLayout m_cubeLayout;
    bool m_processed = false;
    int m_step = 0;
    KRRhiTexture* m_stepSource = nullptr;
};
