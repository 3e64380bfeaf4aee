// A creature body made of glTF binary files whose morph-target animations are whole-body poses:
// draws the current frames (cross-faded from the previous animation) with the shared animated PBR
// program, times the animation from the AI's clock and measures the body per frame.
#pragma once
#include "config/ConfigGLBAnimation.h"
#include "world/core/KRAIRenderBackend.h"

#include <memory>
#include <string>
#include <vector>

class KRGLTFCharacterModel;
class KRRhiShaderProgram;
class ShaderProgram;

class KRAIRenderBackendGLB : public KRAIRenderBackend {
public:
    explicit KRAIRenderBackendGLB(std::shared_ptr<KRGLTFCharacterModel> model);
    ~KRAIRenderBackendGLB() override;
    KRAIRenderBackendGLB(const KRAIRenderBackendGLB&) = delete;
    KRAIRenderBackendGLB& operator=(const KRAIRenderBackendGLB&) = delete;

    // Loads every animation on the resource file's device; null when none could be taken.
    static std::unique_ptr<KRAIRenderBackendGLB> forSpawn(const std::vector<ConfigGLBAnimation>& animations,
                                                          std::shared_ptr<V2MapFile> map,
                                                          std::shared_ptr<V2MapRscFile> rsc,
                                                          const std::string& modelIdentifier);

    void render(const KRRhiFixedFunction* fixedFunction) override;
    void uploadInstanceMatrix(const glm::mat4& matrix) override { m_instanceMatrix = matrix; }
    void setBodyBend(float bend) override { m_bodyBend = bend; }
    void setPitchBend(float bend) override { m_pitchBend = bend; }
    void setCharacterScale(float scale) override { m_characterScale = scale; }
    void updateCamera(const glm::mat4&, const Camera&, float) override {}
    bool updateAnimation(const std::string& name, double time, double unused, bool loop, bool flagB,
                         bool flagC) override;
    void beginCrossFade(double, float) override {}
    int getAnimationFrameA() const override;
    int getAnimationFrameB() const override;
    float getAnimationBlend() const override;
    int getAnimationDurationMs(const std::string& name) const override;
    bool hasAnimation(const std::string& name) const override;
    std::shared_ptr<KRAudioSource> getSoundForAnimation(const std::string& name) const override;
    std::shared_ptr<KRAudioSource> createSoundForAnimation(const std::string& name) override;
    bool getAnimationAABB(const std::string& name, int frameA, int frameB, float blend,
                          MeshAabb& out) const override;
    void getStaticBounds(float& minX, float& minY, float& minZ, float& maxX, float& maxY,
                         float& maxZ) const override;
    void configureShaderUniforms(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc) override;
    void setModelIdentifier(const std::string& identifier) override { m_modelIdentifier = identifier; }
    void setMaxSpawnDistance(float distance) override { m_maxSpawnDistance = distance; }

    // Once per frame for every glTF creature: camera, fog, sky, lights and terrain size on the
    // shared animated program; nothing while no body lives or the program does not exist.
    static void configureFrameUniforms(const Camera& camera, const V2MapFile* map, const V2MapRscFile* rsc,
                                       const glm::vec3& lightDirection);

    // The body's model: its mesh holds the rest-pose vertices and bounds.
    const std::shared_ptr<KRGLTFCharacterModel>& getCharacterModel() const { return m_model; }
    float getBodyBend() const { return m_bodyBend; }
    float getPitchBend() const { return m_pitchBend; }
    float getCharacterScale() const { return m_characterScale; }
    const std::string& getModelIdentifier() const { return m_modelIdentifier; }
    static int liveInstances() { return s_liveInstances; }

private:
    bool fetchShader();
    void setFrameUniforms() const;
    void setCrossFadeUniforms() const;

    std::shared_ptr<KRGLTFCharacterModel> m_model;
    std::shared_ptr<ShaderProgram> m_shader;
    ShaderProgram* m_shaderRaw = nullptr;
    glm::mat4 m_instanceMatrix{1.0f};
    float m_bodyBend = 0.0f;
    float m_pitchBend = 0.0f;
    float m_characterScale = 1.0f;
    float m_maxSpawnDistance = 0.0f; // kept for the spawner; the body does not use it
    std::string m_modelIdentifier;
    std::string m_currentAnimation;
    double m_lastAnimationTime = 0.0;
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_rsc;

    static void setViewUniforms(KRRhiShaderProgram& program, const Camera& camera);
    static void setAtmosphereUniforms(KRRhiShaderProgram& program, const V2MapRscFile* rsc);
    static void setLightUniforms(KRRhiShaderProgram& program);
    static void setTerrainUniforms(KRRhiShaderProgram& program, const V2MapFile* map, const glm::vec3& lightDirection);

    static int s_liveInstances;
};
