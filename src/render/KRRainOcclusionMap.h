// A top-down depth map of the map's world models around the camera: rain particles and wet
// surfaces below a caster's depth are under cover, so no rain falls under roofs and tree crowns.
// Outside the map everything reads as uncovered. Main thread only.
#pragma once
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class ShaderProgram;
class V2MapRscFile;

class KRRainOcclusionMap {
public:
    // Throws when the device cannot make the texture or the target.
    KRRainOcclusionMap(KRRhiDevice& device, int size);
    ~KRRainOcclusionMap();
    KRRainOcclusionMap(const KRRainOcclusionMap&) = delete;
    KRRainOcclusionMap& operator=(const KRRainOcclusionMap&) = delete;

    // Centres the map: a square of 2 × halfExtent looking down from halfHeight above the centre to
    // halfHeight below it.
    void update(const glm::vec3& centre, float halfExtent, float halfHeight);
    // Clears the map and draws the resources' world models with the instanced caster program;
    // a null program or null resources leave it cleared. The bound target is restored after.
    void renderCasters(ShaderProgram* program, const V2MapRscFile* resources, float windStrength,
                       const glm::vec2& windDirection, float time);

    int size() const { return m_size; }
    KRRhiTexture* depthTexture() const { return m_depthTexture.get(); }
    const glm::mat4& lightSpaceMatrix() const { return m_lightSpaceMatrix; }

private:
    void drawCasters(ShaderProgram& program, const V2MapRscFile& resources);

    KRRhiDevice& m_device;
    int m_size;
    std::unique_ptr<KRRhiTexture> m_depthTexture;
    std::unique_ptr<KRRhiRenderTarget> m_target;
    glm::mat4 m_lightSpaceMatrix{1.0f};
};
