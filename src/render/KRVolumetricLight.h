// Light shafts from the sun or the moon: a screen-space radial blur toward the body at half the
// scene size, radiating only from open sky and very bright pixels, so terrain cuts the shafts.
#pragma once
#include "render/KRScreenPass.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>

class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;

class KRVolumetricLight {
public:
    // Throws when the program cannot be built.
    KRVolumetricLight(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory);
    ~KRVolumetricLight();
    KRVolumetricLight(const KRVolumetricLight&) = delete;
    KRVolumetricLight& operator=(const KRVolumetricLight&) = delete;

    // One pass; sunNdc is the body's position in normalised device coordinates; cloudCover may be null.
    KRRhiTexture* process(KRRhiTexture& depth, KRRhiTexture& colour, const glm::vec2& sunNdc, const glm::vec3& sunColour,
                          float intensity, float fogBoost, KRRhiTexture* cloudCover, float skyOpen);
    void resize(int width, int height);

    glm::ivec2 targetSize() const { return {m_targetWidth, m_targetHeight}; }

private:
    void setupTarget(int width, int height);

    KRRhiDevice& m_device;
    int m_width = 0, m_height = 0;
    int m_targetWidth = 1, m_targetHeight = 1;
    KRScreenPass::Target m_light;
    std::unique_ptr<ShaderProgram> m_program;
};
