// The glow of the bright parts of the resolved HDR scene: pixels above a threshold, with a soft
// knee, extracted into a half-size target, then blurred by three horizontal-and-vertical Gaussian
// passes. The composite adds the result scaled by the bloom intensity.
#pragma once
#include "render/KRScreenPass.h"

#include <glm/vec2.hpp>

#include <memory>
#include <string>

class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;

class KRBloom {
public:
    // Throws when a program cannot be built.
    KRBloom(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory);
    ~KRBloom();
    KRBloom(const KRBloom&) = delete;
    KRBloom& operator=(const KRBloom&) = delete;

    // Extract and six blur passes; returns the glow (blur texture A).
    KRRhiTexture* process(KRRhiTexture& source, float threshold);
    // Rebuilds the targets only when the scene size changes.
    void resize(int width, int height);

    // Half the scene in each axis, 1 where the half would be below 2.
    static glm::ivec2 blurSizeFor(int width, int height);
    glm::ivec2 blurSize() const { return {m_blurWidth, m_blurHeight}; }

private:
    void setupTargets(int width, int height);
    void blurPass(KRRhiTexture& from, KRScreenPass::Target& into, bool horizontal);

    KRRhiDevice& m_device;
    int m_width = 0, m_height = 0;
    int m_blurWidth = 1, m_blurHeight = 1;
    KRScreenPass::Target m_extract;
    KRScreenPass::Target m_blurA;
    KRScreenPass::Target m_blurB;
    std::unique_ptr<ShaderProgram> m_extractProgram;
    std::unique_ptr<ShaderProgram> m_blurProgram;
};
