#include "render/KRVolumetricLight.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <iostream>

KRVolumetricLight::KRVolumetricLight(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory)
    : m_device(device)
{
    setupTarget(width, height);
    m_program = std::make_unique<ShaderProgram>(m_device, shaderDirectory + "/shaders/postprocess.vs",
                                                shaderDirectory + "/shaders/volumetric_light.fs", "", "");
    std::cout << "[VolumetricLight] Initialized at " << width << "x" << height << " (processing at " << m_targetWidth
              << "x" << m_targetHeight << ")\n";
}

KRVolumetricLight::~KRVolumetricLight() = default;

void KRVolumetricLight::setupTarget(int width, int height)
{
    m_width = width;
    m_height = height;
    m_targetWidth = std::max(width / 2, 1);
    m_targetHeight = std::max(height / 2, 1);
    m_light = KRScreenPass::makeColourTarget(m_device, m_targetWidth, m_targetHeight, KRRhiFormat::RGBA16F, true,
                                             "Volumetric light");
}

void KRVolumetricLight::resize(int width, int height)
{
    if (width != m_width || height != m_height) {
        setupTarget(width, height);
    }
}

KRRhiTexture* KRVolumetricLight::process(KRRhiTexture& depth, KRRhiTexture& colour, const glm::vec2& sunNdc,
                                         const glm::vec3& sunColour, float intensity, float fogBoost,
                                         KRRhiTexture* cloudCover, float skyOpen)
{
    KRRhiShaderProgram& p = *m_program->program;
    KRScreenPass::beginCleared(m_device, m_light.target.get(), 1, "Volumetric light");
    p.setInt("depthTexture", 0);
    p.bindTexture("depthTexture", &depth);
    p.setInt("colorTexture", 1);
    p.bindTexture("colorTexture", &colour);
    p.setVec2("sunScreenPos", sunNdc * 0.5f + 0.5f);
    p.setVec3("sunColor", sunColour);
    p.setFloat("intensity", intensity);
    p.setFloat("fogBoost", fogBoost);
    p.setInt("cloudCover", 2);
    p.bindTexture("cloudCover", cloudCover != nullptr ? cloudCover : &colour);
    p.setBool("hasCloudCover", cloudCover != nullptr);
    p.setFloat("skyOpen", skyOpen);
    KRScreenPass::drawQuad(m_device, *m_program);
    m_device.cmd().endPass();
    return m_light.texture.get();
}
