#include "render/KRSSAO.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiHalfFloat.h"
#include "rhi/ShaderProgram.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>

namespace {

// A uniform value in [0, 1) from the minimal-standard generator.
float uniformDraw(std::minstd_rand& generator)
{
    return static_cast<float>(generator() - 1u) / 2147483648.0f;
}

} // namespace

KRSSAO::KRSSAO(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory)
    : m_device(device), m_kernel(generateKernel())
{
    const std::array<glm::vec2, 16> noise = generateNoise();
    std::array<float, 16 * 3> texels{};
    for (std::size_t i = 0; i < noise.size(); ++i) {
        texels[i * 3] = noise[i].x;
        texels[i * 3 + 1] = noise[i].y;
    }
    std::array<std::uint16_t, 16 * 4> packed{};
    KRRhiPackRGB32FToRGBA16F(texels.data(), noise.size(), packed.data());
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = 4;
    desc.height = 4;
    desc.sampler.minFilter = 0;
    desc.sampler.magFilter = 0;
    desc.sampler.wrapS = 0;
    desc.sampler.wrapT = 0;
    m_noiseTexture = m_device.createTexture(desc, "SSAO noise");
    if (m_noiseTexture) {
        m_noiseTexture->upload(0, 0, packed.data(), sizeof(packed));
    }
    setupTargets(width, height);
    const std::string vertex = shaderDirectory + "/shaders/postprocess.vs";
    m_ssaoProgram = std::make_unique<ShaderProgram>(m_device, vertex, shaderDirectory + "/shaders/ssao.fs", "", "");
    m_blurProgram = std::make_unique<ShaderProgram>(m_device, vertex, shaderDirectory + "/shaders/ssao_blur.fs", "", "");
    std::cout << "[SSAO] Initialized at " << m_targetWidth << "x" << m_targetHeight << " (half-res)\n";
}

KRSSAO::~KRSSAO() = default;

std::array<glm::vec3, KRSSAO::kKernelSize> KRSSAO::generateKernel()
{
    std::minstd_rand generator(42);
    std::array<glm::vec3, kKernelSize> kernel{};
    for (int i = 0; i < kKernelSize; ++i) {
        const float x = uniformDraw(generator) * 2.0f - 1.0f;
        const float y = uniformDraw(generator) * 2.0f - 1.0f;
        const float z = uniformDraw(generator);
        const float length = uniformDraw(generator);
        const float t = static_cast<float>(i) / static_cast<float>(kKernelSize);
        kernel[static_cast<std::size_t>(i)] = glm::normalize(glm::vec3(x, y, z)) * length * (0.1f + 0.9f * t * t);
    }
    return kernel;
}

std::array<glm::vec2, 16> KRSSAO::generateNoise()
{
    std::minstd_rand generator(123);
    std::array<glm::vec2, 16> noise{};
    for (glm::vec2& rotation : noise) {
        rotation.x = uniformDraw(generator) * 2.0f - 1.0f;
        rotation.y = uniformDraw(generator) * 2.0f - 1.0f;
    }
    return noise;
}

void KRSSAO::setupTargets(int width, int height)
{
    m_width = width;
    m_height = height;
    m_targetWidth = std::max(width / 4, 1);
    m_targetHeight = std::max(height / 4, 1);
    m_occlusion = KRScreenPass::makeColourTarget(m_device, m_targetWidth, m_targetHeight, KRRhiFormat::R16F, false, "SSAO");
    m_blur = KRScreenPass::makeColourTarget(m_device, m_targetWidth, m_targetHeight, KRRhiFormat::R16F, true, "SSAO blur");
}

void KRSSAO::resize(int width, int height)
{
    if (width != m_width || height != m_height) {
        setupTargets(width, height);
    }
}

KRRhiTexture* KRSSAO::process(KRRhiTexture& depth, const glm::mat4& projection, const glm::mat4&, float nearPlane,
                              float farPlane, float radius, float intensity)
{
    KRRhiShaderProgram& ssao = *m_ssaoProgram->program;
    KRScreenPass::beginCleared(m_device, m_occlusion.target.get(), 1, "SSAO");
    ssao.setInt("depthTexture", 0);
    ssao.bindTexture("depthTexture", &depth);
    ssao.setInt("noiseTexture", 1);
    ssao.bindTexture("noiseTexture", m_noiseTexture.get());
    if (!m_kernelUploaded) {
        for (int i = 0; i < kKernelSize; ++i) {
            ssao.setVec3("samples[" + std::to_string(i) + "]", m_kernel[static_cast<std::size_t>(i)]);
        }
        m_kernelUploaded = true;
    }
    ssao.setMat4("projection", projection);
    ssao.setMat4("invProjection", glm::inverse(projection));
    ssao.setFloat("nearPlane", nearPlane);
    ssao.setFloat("farPlane", farPlane);
    ssao.setFloat("radius", radius);
    ssao.setFloat("intensity", intensity);
    ssao.setVec2("noiseScale", noiseScale());
    KRScreenPass::drawQuad(m_device, *m_ssaoProgram);
    m_device.cmd().endPass();

    KRRhiShaderProgram& blur = *m_blurProgram->program;
    KRScreenPass::beginCleared(m_device, m_blur.target.get(), 1, "SSAO blur");
    blur.setInt("ssaoInput", 0);
    blur.bindTexture("ssaoInput", m_occlusion.texture.get());
    KRScreenPass::drawQuad(m_device, *m_blurProgram);
    m_device.cmd().endPass();
    return m_blur.texture.get();
}
