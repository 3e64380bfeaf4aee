#include "render/KRBloom.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <iostream>

KRBloom::KRBloom(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory) : m_device(device)
{
    setupTargets(width, height);
    const std::string vertex = shaderDirectory + "/shaders/postprocess.vs";
    m_extractProgram = std::make_unique<ShaderProgram>(m_device, vertex, shaderDirectory + "/shaders/bloom_extract.fs", "", "");
    m_blurProgram = std::make_unique<ShaderProgram>(m_device, vertex, shaderDirectory + "/shaders/bloom_blur.fs", "", "");
    std::cout << "[Bloom] Initialized at " << width << "x" << height << " (blur at " << m_blurWidth << "x" << m_blurHeight
              << ")\n";
}

KRBloom::~KRBloom() = default;

glm::ivec2 KRBloom::blurSizeFor(int width, int height)
{
    const auto half = [](int extent) { return extent / 2 < 2 ? 1 : extent / 2; };
    return {half(width), half(height)};
}

void KRBloom::setupTargets(int width, int height)
{
    m_width = width;
    m_height = height;
    const glm::ivec2 blur = blurSizeFor(width, height);
    m_blurWidth = blur.x;
    m_blurHeight = blur.y;
    m_extract = KRScreenPass::makeColourTarget(m_device, m_blurWidth, m_blurHeight, KRRhiFormat::RGBA16F, true, "Bloom extract");
    m_blurA = KRScreenPass::makeColourTarget(m_device, m_blurWidth, m_blurHeight, KRRhiFormat::RGBA16F, true, "Bloom blur");
    m_blurB = KRScreenPass::makeColourTarget(m_device, m_blurWidth, m_blurHeight, KRRhiFormat::RGBA16F, true, "Bloom blur");
}

void KRBloom::resize(int width, int height)
{
    if (width != m_width || height != m_height) {
        setupTargets(width, height);
    }
}

KRRhiTexture* KRBloom::process(KRRhiTexture& source, float threshold)
{
    KRRhiShaderProgram& extract = *m_extractProgram->program;
    KRScreenPass::beginCleared(m_device, m_extract.target.get(), 1, "Bloom extract");
    extract.setInt("sceneTexture", 0);
    extract.bindTexture("sceneTexture", &source);
    extract.setFloat("threshold", threshold);
    KRScreenPass::drawQuad(m_device, *m_extractProgram);
    m_device.cmd().endPass();

    blurPass(*m_extract.texture, m_blurB, true);
    blurPass(*m_blurB.texture, m_blurA, false);
    for (int iteration = 1; iteration < 3; ++iteration) {
        blurPass(*m_blurA.texture, m_blurB, true);
        blurPass(*m_blurB.texture, m_blurA, false);
    }
    return m_blurA.texture.get();
}

void KRBloom::blurPass(KRRhiTexture& from, KRScreenPass::Target& into, bool horizontal)
{
    KRRhiShaderProgram& blur = *m_blurProgram->program;
    KRScreenPass::beginCleared(m_device, into.target.get(), 1, "Bloom blur");
    blur.setInt("sourceTexture", 0);
    blur.bindTexture("sourceTexture", &from);
    blur.setBool("horizontal", horizontal);
    KRScreenPass::drawQuad(m_device, *m_blurProgram);
    m_device.cmd().endPass();
}
