#include "render/KRVolumetricMist.h"

#include "render/KRFogZoneUniforms.h"
#include "render/core/KRTerrainRayScene.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <iostream>

namespace {

std::unique_ptr<KRRhiTexture> mistLayer(KRRhiDevice& device, int width, int height, KRRhiFormat format, const char* label)
{
    KRRhiTextureDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    desc.sampler.minFilter = 0;
    desc.sampler.magFilter = 0;
    desc.sampler.wrapS = 1;
    desc.sampler.wrapT = 1;
    auto texture = device.createTexture(desc, label);
    if (texture) {
        texture->upload(0, 0, nullptr, KRRhiMipSizeBytes(format, width, height));
    }
    return texture;
}

} // namespace

KRVolumetricMist::KRVolumetricMist(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory)
    : m_device(device), m_shaderDirectory(shaderDirectory)
{
    setupTarget(width, height);
    m_program = std::make_unique<ShaderProgram>(m_device, shaderDirectory + "/shaders/postprocess.vs",
                                                shaderDirectory + "/shaders/volumetric_mist.fs", "", "");
    std::cout << "[VolumetricMist] Initialized at " << m_targetWidth << "x" << m_targetHeight << " (half-res)\n";
}

KRVolumetricMist::~KRVolumetricMist() = default;

void KRVolumetricMist::setupTarget(int width, int height)
{
    m_width = width;
    m_height = height;
    m_targetWidth = std::max(width / 2, 1);
    m_targetHeight = std::max(height / 2, 1);
    m_mistTarget.reset();
    m_mistTexture = mistLayer(m_device, m_targetWidth, m_targetHeight, KRRhiFormat::RGBA16F, "Volumetric mist");
    m_mistDepthTexture = mistLayer(m_device, m_targetWidth, m_targetHeight, KRRhiFormat::R32F, "Volumetric mist depth");
    if (!m_mistTexture || !m_mistDepthTexture) {
        return;
    }
    KRRhiRenderTargetDesc target;
    target.color[0].texture = m_mistTexture.get();
    target.color[1].texture = m_mistDepthTexture.get();
    target.colorCount = 2;
    m_mistTarget = m_device.createRenderTarget(target, "Volumetric mist");
}

void KRVolumetricMist::resize(int width, int height)
{
    if (width != m_width || height != m_height) {
        setupTarget(width, height);
    }
}

ShaderProgram& KRVolumetricMist::chooseProgram(const KRPostProcessing::AreaFogData& fog)
{
    KRTerrainRayScene* rayScene = fog.rayScene;
    const KRRhiTopLevelAS* structure = rayScene != nullptr ? rayScene->accelerationStructure() : nullptr;
    if (structure != nullptr && structure != m_rayStructure) {
        m_rayStructure = structure;
        try {
            m_rayProgram = std::make_unique<ShaderProgram>(m_device, m_shaderDirectory + "/shaders/postprocess.vs",
                                                           m_shaderDirectory + "/shaders/volumetric_mist.fs", "",
                                                           "#define USE_RAY_QUERY 1\n");
            rayScene->bindTo(*m_rayProgram->program);
        } catch (const std::exception& error) {
            std::cout << "[VolumetricMist] ray program failed (" << error.what() << "); the mist stays unshadowed\n";
            m_rayProgram.reset();
        }
    }
    if (rayScene != nullptr && m_rayProgram) {
        m_rayProgram->program->setVec3("rayLightDirection", fog.rayLightDirection);
        return *m_rayProgram;
    }
    return *m_program;
}

std::pair<KRRhiTexture*, KRRhiTexture*> KRVolumetricMist::process(KRRhiTexture& depth, const KRPostProcessing::AreaFogData& fog,
                                                                  int marchSteps, float time)
{
    ShaderProgram& program = chooseProgram(fog);
    KRScreenPass::beginCleared(m_device, m_mistTarget.get(), 2, "Volumetric mist");
    setFogUniforms(*program.program, depth, fog, marchSteps, time);
    KRScreenPass::drawQuad(m_device, program);
    m_device.cmd().endPass();
    return {m_mistTexture.get(), m_mistDepthTexture.get()};
}

void KRVolumetricMist::setFogUniforms(KRRhiShaderProgram& p, KRRhiTexture& depth, const KRPostProcessing::AreaFogData& fog,
                                      int marchSteps, float time)
{
    p.setInt("depthTexture", 0);
    p.bindTexture("depthTexture", &depth);
    if (fog.fogWeightTexture != nullptr) {
        p.setInt("fogWeightTexture", 1);
        p.bindTexture("fogWeightTexture", fog.fogWeightTexture);
    }
    p.setInt("fogFields", 2);
    p.bindTexture("fogFields", fog.fogFields != nullptr ? fog.fogFields : fog.fogWeightTexture);
    p.setBool("useFogNoise", fog.fogFields != nullptr);
    p.setFloat("fogNoiseStrength", fog.fogNoiseStrength);
    p.setFloat("fogNoiseWorldScale", fog.fogNoiseWorldScale);
    p.setFloat("fogCeilingVariance", fog.fogCeilingVariance);
    p.setFloat("fogCeilingWorldScale", fog.fogCeilingWorldScale);
    p.setMat4("inverseViewProjection", fog.inverseViewProjection);
    p.setVec3("cameraPos", fog.cameraPos);
    p.setFloat("nearPlane", fog.nearPlane);
    p.setFloat("farPlane", fog.farPlane);
    p.setFloat("time", time);
    const int zones = std::clamp(fog.numFogZones, 0, KRPostProcessing::kMaxFogZones);
    p.setInt("numFogZones", zones);
    for (int i = 0; i < zones; ++i) {
        const auto zone = static_cast<std::size_t>(i);
        p.setVec3(KRFogZoneUniforms::name(KRFogZoneUniforms::Colors, i), fog.fogColors[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Limits, i), fog.fogLimits[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Transparencies, i), fog.fogTransparencies[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Altitudes, i), fog.fogAltitudes[zone]);
        p.setFloat(KRFogZoneUniforms::name(KRFogZoneUniforms::Emissive, i), fog.fogEmissive[zone]);
    }
    p.setFloat("terrainWidth", fog.terrainWidth);
    p.setFloat("terrainHeight", fog.terrainHeight);
    p.setFloat("tileWidth", fog.tileWidth);
    p.setFloat("heightmapScale", fog.heightmapScale);
    p.setFloat("skyRayLength", fog.skyRayLength);
    p.setFloat("duskWeight", fog.duskWeight);
    p.setFloat("nightWeight", fog.nightWeight);
    p.setInt("marchSteps", std::clamp(marchSteps, 0, kMaxMarchSteps));
}
