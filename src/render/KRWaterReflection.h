// The planar water reflection's capture: two alternating colour textures sharing one depth buffer,
// the camera mirrored about the water level and the clip planes that keep the mirrored scene on
// its side of the surface (or, under water, the underside down to a floor). Main thread only.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <array>
#include <cstdint>
#include <memory>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class Camera;
class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiShaderProgram;
class KRRhiTexture;

class KRWaterReflection {
public:
    KRWaterReflection(KRRhiDevice& device, int width, int height);
    ~KRWaterReflection();
    KRWaterReflection(const KRWaterReflection&) = delete;
    KRWaterReflection& operator=(const KRWaterReflection&) = delete;

    void initialize();
    void resize(int newWidth, int newHeight);
    // Makes the depth buffer, both colour textures and both targets; false (with a log line) when
    // the device refused any of them, which leaves the capture unusable until a later try.
    bool setupTargets();
    void destroyTargets();
    // Every texture and target of the capture exists.
    bool ready() const;

    // Draws into the other capture texture from now on, cleared to the clear colour.
    void beginReflectionPass();
    void endReflectionPass();

    Camera makeReflectedCamera(const Camera& camera) const;
    glm::mat4 getReflectionVP(const Camera& camera) const;
    // "reflectionClipPlane" and "reflectionClipFloor" for the current level and side.
    glm::vec4 clipPlane() const;
    glm::vec4 clipFloor() const;
    void applyClipPlanes(KRRhiShaderProgram& program) const;
    void clearClipPlanes(KRRhiShaderProgram& program) const;

    KRRhiTexture* currentTexture() const { return m_colour[static_cast<std::size_t>(current)].get(); }

    std::int32_t width;
    std::int32_t height;
    float waterLevel = 0.0f;
    float fovScale = 1.5f;
    float nearPlane = 1.0f;
    bool underside = false;
    float floorDepth = 16.0f;
    glm::vec3 clearColour{0.0f};
    std::int32_t current = 0;

private:
    KRRhiDevice& m_device;
    std::array<std::unique_ptr<KRRhiTexture>, 2> m_colour;
    std::array<std::unique_ptr<KRRhiRenderTarget>, 2> m_targets;
    std::unique_ptr<KRRhiTexture> m_depth;
    KRRhiBoundTarget m_savedTarget;
};
