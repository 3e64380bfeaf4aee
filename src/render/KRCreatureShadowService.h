// A depth map of the frame's moving bodies (creatures, hunters, the playable creature) and the
// swaying foliage near the viewer, redrawn every frame around the viewer's region. The light
// projection is snapped to whole texels so the shadows do not crawl as the region moves. It also
// keeps up to four boxes around bodies standing in water, so the water surface does not shade
// itself with their shadows.
#pragma once
#include "player/core/Transform.h"

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <vector>

class KRGeometry;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiShaderProgram;
class KRRhiTexture;
class ShaderProgram;

class KRCreatureShadowService {
public:
    static constexpr int kMaxInWaterCasters = 4;

    struct CasterEntry {
        KRGeometry* geometry = nullptr;
        Transform transform;
        float scale = 1.0f; // the body's legacy scale, applied as scale / 16
        bool inDepthPrepass = false;
    };
    struct FoliageCasterEntry {
        KRGeometry* geometry = nullptr;
        int instanceCount = 0;
        float windInfluence = 0.0f;
        float pushBase = 0.0f;
        float pushSpan = 0.0f;
    };
    struct InWaterBox {
        glm::vec3 min{0.0f};
        glm::vec3 max{0.0f};
    };

    KRCreatureShadowService() = default;
    ~KRCreatureShadowService();
    KRCreatureShadowService(const KRCreatureShadowService&) = delete;
    KRCreatureShadowService& operator=(const KRCreatureShadowService&) = delete;

    void initialize(KRRhiDevice& device, int size);
    void shutdown();

    void setDirectionalLight(const glm::vec3& direction);
    void setShadowRegion(const glm::vec3& center, float radius);
    void setWindState(const glm::vec2& direction, float strength, float time);
    void setGroundTremor(float tremor);

    void clearCasters();
    void addCaster(KRGeometry* geometry, const Transform& transform, float scale, bool inWater, bool inDepthPrepass);
    void addFoliageCaster(KRGeometry* geometry, int instanceCount, float windInfluence, float pushBase, float pushSpan);
    // How far from the region a caster of this height may stand and still shade it; the largest
    // radius asked in a frame widens the light projection.
    float getCasterCullRadius(float height);

    void renderShadowMap();
    // The depth pre-pass of the ray visibility phase: the casters marked for it, with its matrix.
    void renderCastersDepth(const glm::mat4& matrix, ShaderProgram& program);

    void bindToShader(ShaderProgram* program, int textureUnit) const;
    void bindWaterSurfaceExemptions(ShaderProgram* program) const;

    bool enabled = true;
    int maxCasters = 32;
    ShaderProgram* casterProgram = nullptr;  // depth program of animated bodies
    ShaderProgram* foliageProgram = nullptr; // depth program of instanced foliage
    // Writes the foliage push and trunk flex inputs into the foliage program, when the owner has them.
    std::function<void(KRRhiShaderProgram&)> swayFieldUniforms;

    bool isInitialized() const { return m_initialized; }
    bool renderedThisFrame() const { return m_renderedThisFrame; }
    int mapSize() const { return m_mapSize; }
    float depthRange() const { return m_depthRange; }
    const glm::mat4& lightSpaceMatrix() const { return m_lightSpaceMatrix; }
    const glm::vec3& lightDirection() const { return m_lightDirection; }
    const std::vector<CasterEntry>& casters() const { return m_casters; }
    const std::vector<InWaterBox>& inWaterBoxes() const { return m_inWaterBoxes; }
    KRRhiTexture* shadowTexture() const { return m_shadowTexture.get(); }

private:
    void setupTarget();
    void calculateLightSpaceMatrix();
    void renderCaster(const CasterEntry& entry, const glm::mat4& matrix, ShaderProgram& program);
    void renderFoliageCasters();

    bool m_initialized = false;
    int m_mapSize = 1024;
    std::vector<FoliageCasterEntry> m_foliageCasters;
    bool m_renderedThisFrame = false;
    glm::vec2 m_windDirection{1.0f, 0.0f};
    float m_windStrength = 0.0f;
    float m_windTime = 0.0f;
    float m_groundTremor = 0.0f;
    KRRhiDevice* m_device = nullptr;
    std::unique_ptr<KRRhiTexture> m_shadowTexture;
    std::unique_ptr<KRRhiRenderTarget> m_shadowTarget;
    glm::vec3 m_lightDirection{-0.4f, -0.85f, -0.4f};
    glm::vec3 m_regionCenter{0.0f};
    float m_regionRadius = 80.0f;
    float m_depthRange = 1000.0f;
    float m_maxCullRadius = 0.0f;
    glm::mat4 m_lightSpaceMatrix{1.0f};
    std::vector<CasterEntry> m_casters;
    std::vector<InWaterBox> m_inWaterBoxes;
};
