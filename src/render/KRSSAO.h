// Screen-space ambient occlusion at a quarter of the scene size in each axis: a fixed 32-sample
// hemisphere kernel rotated per pixel by a tiled 4 x 4 noise, then a Gaussian blur. The composite
// multiplies the result in with a floor of 0.85.
#pragma once
#include "render/KRScreenPass.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <memory>
#include <string>

class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class ShaderProgram;

class KRSSAO {
public:
    static constexpr int kKernelSize = 32;

    // Throws when a program cannot be built.
    KRSSAO(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory);
    ~KRSSAO();
    KRSSAO(const KRSSAO&) = delete;
    KRSSAO& operator=(const KRSSAO&) = delete;

    // Both passes; returns the blurred occlusion. The view matrix is not read.
    KRRhiTexture* process(KRRhiTexture& depth, const glm::mat4& projection, const glm::mat4& view, float nearPlane,
                          float farPlane, float radius, float intensity);
    void resize(int width, int height);

    // The kernel every run builds: seed 42, samples crowded toward the centre.
    static std::array<glm::vec3, kKernelSize> generateKernel();
    // The 16 rotation vectors of the noise texture: seed 123, z = 0.
    static std::array<glm::vec2, 16> generateNoise();

    glm::ivec2 targetSize() const { return {m_targetWidth, m_targetHeight}; }
    glm::vec2 noiseScale() const { return glm::vec2(m_targetWidth, m_targetHeight) * 0.25f; }

private:
    void setupTargets(int width, int height);

    KRRhiDevice& m_device;
    int m_width = 0, m_height = 0;
    int m_targetWidth = 1, m_targetHeight = 1;
    KRScreenPass::Target m_occlusion;
    KRScreenPass::Target m_blur;
    std::array<glm::vec3, kKernelSize> m_kernel;
    std::unique_ptr<KRRhiTexture> m_noiseTexture;
    bool m_kernelUploaded = false;
    std::unique_ptr<ShaderProgram> m_ssaoProgram;
    std::unique_ptr<ShaderProgram> m_blurProgram;
};
