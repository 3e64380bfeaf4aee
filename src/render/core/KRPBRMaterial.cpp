#include "render/core/KRPBRMaterial.h"

#include "legacy/KRTextureRGBA.h"
#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <exception>

struct KRPBRMaterial::SharedProgram {
    const char* vertexFile;
    const char* defines;
    const char* label;       // in the line of a successful build
    const char* failedLabel; // in the line of a failed one
    bool imageLight;         // its samplers of image-based light get their units
    std::shared_ptr<ShaderProgram> program;
    bool failed = false;
};

float KRPBRMaterial::s_globalWeatherVeil = 0.0f;
glm::vec3 KRPBRMaterial::s_globalWeatherVeilTint{1.0f};
KRRhiDevice* KRPBRMaterial::s_shaderDevice = nullptr;
std::string KRPBRMaterial::s_shaderBasePath = "shaders";

namespace {

constexpr int kIrradianceUnit = 13;
constexpr int kPrefilteredUnit = 14;
constexpr int kBrdfUnit = 15;
constexpr int kProgramCount = 3;

void bindTexture(ShaderProgram& program, const KRPBRMaterial::Texture& texture, const char* sampler, int unit)
{
    if (texture) {
        texture->bind(program, sampler, unit);
    }
}

} // namespace

KRPBRMaterial::SharedProgram* KRPBRMaterial::programs()
{
    static SharedProgram shared[kProgramCount] = {
        {"gltf_pbr.vs", "", "gltf_pbr shader", "gltf_pbr shader", true, nullptr},
        {"gltf_pbr.vs", "#define LOW_QUALITY 1", "gltf_pbr shader (low quality)", "gltf_pbr shader (LQ)", false,
         nullptr},
        {"gltf_pbr_animated.vs", "", "gltf_pbr_animated shader", "gltf_pbr_animated shader", true, nullptr},
    };
    return shared;
}

void KRPBRMaterial::setTransmissionFactor(float factor)
{
    m_transmissionFactor = factor;
    if (factor > 0.0f && m_alphaMode == Opaque) {
        m_alphaMode = Blend;
    }
}

void KRPBRMaterial::bind(ShaderProgram& program) const
{
    KRRhiShaderProgram& uniforms = *program.program;
    bindTexture(program, m_baseColorTexture, "baseColorTexture", 0);
    uniforms.setBool("hasBaseColorTexture", m_baseColorTexture != nullptr);
    uniforms.setVec4("baseColorFactor", m_baseColorFactor);
    uniforms.setFloat("worldMapped", m_worldMapped);
    uniforms.setFloat("triplanar", m_triplanar);
    uniforms.setFloat("trimMapped", m_trimMapped);
    uniforms.setFloat("textureLodBias", m_lodBias);
    bindTexture(program, m_metallicRoughnessTexture, "metallicRoughnessTexture", 1);
    uniforms.setBool("hasMetallicRoughnessTexture", m_metallicRoughnessTexture != nullptr);
    uniforms.setFloat("metallicFactor", m_metallicFactor);
    uniforms.setFloat("roughnessFactor", m_roughnessFactor);
    bindTexture(program, m_normalTexture, "normalTexture", 2);
    uniforms.setBool("hasNormalTexture", m_normalTexture != nullptr);
    if (m_normalTexture) {
        uniforms.setFloat("normalScale", m_normalScale);
    }
    bindTexture(program, m_occlusionTexture, "occlusionTexture", 3);
    uniforms.setBool("hasOcclusionTexture", m_occlusionTexture != nullptr);
    if (m_occlusionTexture) {
        uniforms.setFloat("occlusionStrength", m_occlusionStrength);
    }
    bindTexture(program, m_emissiveTexture, "emissiveTexture", 4);
    uniforms.setBool("hasEmissiveTexture", m_emissiveTexture != nullptr);
    uniforms.setVec3("emissiveFactor", m_emissiveFactor);
    uniforms.setInt("alphaMode", m_alphaMode);
    uniforms.setFloat("alphaCutoff", m_alphaCutoff);
    uniforms.setFloat("transmissionFactor", m_transmissionFactor);
    uniforms.setVec3("attenuationColor", m_attenuationColor);
}

void KRPBRMaterial::bindBaseColorTexture(ShaderProgram& program, int unit) const
{
    bindTexture(program, m_baseColorTexture, "baseColorTexture", unit);
}

KRRhiFixedFunction KRPBRMaterial::renderState(const KRRhiFixedFunction& base) const
{
    KRRhiFixedFunction state = base;
    state.cull = m_doubleSided ? 0 : 1;
    const bool blend = m_alphaMode == Blend;
    state.blend = blend;
    state.depth.write = !blend;
    if (blend) {
        state.srcColor = KRRhiBlendFactor::SrcAlpha;
        state.dstColor = KRRhiBlendFactor::OneMinusSrcAlpha;
        state.srcAlpha = KRRhiBlendFactor::One;
        state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    }
    return state;
}

std::shared_ptr<ShaderProgram> KRPBRMaterial::getPBRShader(bool lowQuality)
{
    return build(programs()[lowQuality ? 1 : 0]);
}

std::shared_ptr<ShaderProgram> KRPBRMaterial::getPBRAnimatedShader() { return build(programs()[2]); }

std::shared_ptr<ShaderProgram> KRPBRMaterial::build(SharedProgram& shared)
{
    if (shared.program || shared.failed || s_shaderDevice == nullptr) {
        return shared.program;
    }
    try {
        shared.program = std::make_shared<ShaderProgram>(*s_shaderDevice, s_shaderBasePath + "/" + shared.vertexFile,
                                                         s_shaderBasePath + "/gltf_pbr.fs", std::string(),
                                                         shared.defines);
    } catch (const std::exception& error) {
        krConsoleLine() << "[KRPBRMaterial] Failed to load " << shared.failedLabel << ": " << error.what() << '\n';
        shared.failed = true;
        return nullptr;
    }
    if (shared.imageLight) {
        shared.program->program->setInt("irradianceMap", kIrradianceUnit);
        shared.program->program->setInt("prefilteredMap", kPrefilteredUnit);
        shared.program->program->setInt("brdfLUT", kBrdfUnit);
    }
    krConsoleLine() << "[KRPBRMaterial] Loaded " << shared.label << '\n';
    return shared.program;
}

void KRPBRMaterial::setShaderBasePath(const std::string& path)
{
    if (path != s_shaderBasePath) {
        for (int index = 0; index < kProgramCount; ++index) {
            programs()[index].failed = false;
        }
        releaseShaders();
    }
    s_shaderBasePath = path;
}

void KRPBRMaterial::releaseShaders()
{
    for (int index = 0; index < kProgramCount; ++index) {
        programs()[index].program.reset();
    }
}
