// The metallic-roughness material of a glTF mesh: factors, up to five textures, alpha mode,
// double-sidedness and a simple transmission. It binds itself to a program as uniforms, adjusts
// a fixed-function state for its alpha mode, and owns the shared gltf_pbr programs every glTF
// mesh draws with. Main thread only.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>

class KRRhiDevice;
class KRTextureRGBA;
class ShaderProgram;

class KRPBRMaterial {
public:
    enum AlphaMode { Opaque = 0, Mask = 1, Blend = 2 };
    using Texture = std::shared_ptr<KRTextureRGBA>;

    explicit KRPBRMaterial(std::string name) : m_name(std::move(name)) {}

    void setBaseColorTexture(Texture texture) { m_baseColorTexture = std::move(texture); }
    void setMetallicRoughnessTexture(Texture texture) { m_metallicRoughnessTexture = std::move(texture); }
    void setNormalTexture(Texture texture) { m_normalTexture = std::move(texture); }
    void setOcclusionTexture(Texture texture) { m_occlusionTexture = std::move(texture); }
    void setEmissiveTexture(Texture texture) { m_emissiveTexture = std::move(texture); }
    void setBaseColorFactor(const glm::vec4& factor) { m_baseColorFactor = factor; }
    void setMetallicFactor(float factor) { m_metallicFactor = factor; }
    void setRoughnessFactor(float factor) { m_roughnessFactor = factor; }
    void setEmissiveFactor(const glm::vec3& factor) { m_emissiveFactor = factor; }
    void setNormalScale(float scale) { m_normalScale = scale; }
    void setOcclusionStrength(float strength) { m_occlusionStrength = strength; }
    void setAlphaMode(AlphaMode mode) { m_alphaMode = mode; }
    void setAlphaCutoff(float cutoff) { m_alphaCutoff = cutoff; }
    void setDoubleSided(bool doubleSided) { m_doubleSided = doubleSided; }
    void setAttenuationColor(const glm::vec3& colour) { m_attenuationColor = colour; }
    void setWorldMapped(float scale) { m_worldMapped = scale; }
    void setTriplanar(float sharpness) { m_triplanar = sharpness; }
    void setTrimMapped(float scale) { m_trimMapped = scale; }
    void setLodBias(float bias) { m_lodBias = bias; }
    // A positive factor turns an opaque material into a blended one.
    void setTransmissionFactor(float factor);

    const std::string& getName() const { return m_name; }
    const Texture& getBaseColorTexture() const { return m_baseColorTexture; }
    const Texture& getMetallicRoughnessTexture() const { return m_metallicRoughnessTexture; }
    const Texture& getNormalTexture() const { return m_normalTexture; }
    const Texture& getOcclusionTexture() const { return m_occlusionTexture; }
    const Texture& getEmissiveTexture() const { return m_emissiveTexture; }
    const glm::vec4& getBaseColorFactor() const { return m_baseColorFactor; }
    float getMetallicFactor() const { return m_metallicFactor; }
    float getRoughnessFactor() const { return m_roughnessFactor; }
    const glm::vec3& getEmissiveFactor() const { return m_emissiveFactor; }
    float getNormalScale() const { return m_normalScale; }
    float getOcclusionStrength() const { return m_occlusionStrength; }
    AlphaMode getAlphaMode() const { return m_alphaMode; }
    float getAlphaCutoff() const { return m_alphaCutoff; }
    bool isDoubleSided() const { return m_doubleSided; }
    float getTransmissionFactor() const { return m_transmissionFactor; }
    const glm::vec3& getAttenuationColor() const { return m_attenuationColor; }
    float getWorldMapped() const { return m_worldMapped; }
    float getTriplanar() const { return m_triplanar; }
    float getTrimMapped() const { return m_trimMapped; }
    float getLodBias() const { return m_lodBias; }

    // The material's textures (units 0 to 4), flags and factors as uniforms.
    void bind(ShaderProgram& program) const;
    // Only the base colour texture, on the given unit, when there is one.
    void bindBaseColorTexture(ShaderProgram& program, int unit) const;
    // base with culling, blending and depth writes as this material needs them.
    KRRhiFixedFunction renderState(const KRRhiFixedFunction& base) const;

    // The shared gltf_pbr program (its LOW_QUALITY build when asked), built on first use; none when
    // it cannot be built, and after a failed build none without another attempt.
    static std::shared_ptr<ShaderProgram> getPBRShader(bool lowQuality);
    static std::shared_ptr<ShaderProgram> getPBRAnimatedShader();
    static void setShaderDevice(KRRhiDevice* device) { s_shaderDevice = device; }
    // A different folder releases the programs and forgets failed builds.
    static void setShaderBasePath(const std::string& path);
    static void releaseShaders();

    static float s_globalWeatherVeil;
    static glm::vec3 s_globalWeatherVeilTint;

private:
    struct SharedProgram;
    static SharedProgram* programs(); // the full, low-quality and animated programs
    static std::shared_ptr<ShaderProgram> build(SharedProgram& shared);

    std::string m_name;
    Texture m_baseColorTexture;
    Texture m_metallicRoughnessTexture;
    Texture m_normalTexture;
    Texture m_occlusionTexture;
    Texture m_emissiveTexture;
    glm::vec4 m_baseColorFactor{1.0f};
    float m_metallicFactor = 1.0f;
    float m_roughnessFactor = 1.0f;
    glm::vec3 m_emissiveFactor{0.0f};
    float m_normalScale = 1.0f;
    float m_worldMapped = 0.0f;
    float m_triplanar = 0.0f;
    float m_trimMapped = 0.0f;
    float m_lodBias = 0.0f;
    float m_occlusionStrength = 1.0f;
    AlphaMode m_alphaMode = Opaque;
    float m_alphaCutoff = 0.5f;
    bool m_doubleSided = false;
    float m_transmissionFactor = 0.0f;
    glm::vec3 m_attenuationColor{1.0f};

    static KRRhiDevice* s_shaderDevice;
    static std::string s_shaderBasePath;
};
