// The map's fog zones as a volume in the air: at half the scene size every sightline is marched
// through the layer below the (rolling) ceiling, writing the premultiplied fog and the distance
// it was fogged over, so the composite lays it over the frame without bleeding across
// silhouettes. Without structure the legacy fog formula comes back exactly.
#pragma once
#include "render/KRPostProcessing.h"
#include "render/KRScreenPass.h"

#include <memory>
#include <string>
#include <utility>

class KRRhiDevice;
class KRRhiRenderTarget;
class KRRhiTexture;
class KRRhiTopLevelAS;
class ShaderProgram;

class KRVolumetricMist {
public:
    static constexpr int kMaxMarchSteps = 64;

    // Throws when the plain program cannot be built.
    KRVolumetricMist(KRRhiDevice& device, int width, int height, const std::string& shaderDirectory);
    ~KRVolumetricMist();
    KRVolumetricMist(const KRVolumetricMist&) = delete;
    KRVolumetricMist& operator=(const KRVolumetricMist&) = delete;

    // The mist colour (premultiplied, alpha = density) and mist distance textures. A ray-query
    // build that fails leaves the plain program in use; nothing is thrown.
    std::pair<KRRhiTexture*, KRRhiTexture*> process(KRRhiTexture& depth, const KRPostProcessing::AreaFogData& fog,
                                                     int marchSteps, float time);
    void resize(int width, int height);

    glm::ivec2 targetSize() const { return {m_targetWidth, m_targetHeight}; }
    bool usesRayProgram() const { return m_rayProgram != nullptr; }

private:
    void setupTarget(int width, int height);
    ShaderProgram& chooseProgram(const KRPostProcessing::AreaFogData& fog);
    void setFogUniforms(KRRhiShaderProgram& program, KRRhiTexture& depth, const KRPostProcessing::AreaFogData& fog,
                        int marchSteps, float time);

    KRRhiDevice& m_device;
    std::string m_shaderDirectory;
    int m_width = 0, m_height = 0;
    int m_targetWidth = 1, m_targetHeight = 1;
    std::unique_ptr<KRRhiTexture> m_mistTexture;
    std::unique_ptr<KRRhiTexture> m_mistDepthTexture;
    std::unique_ptr<KRRhiRenderTarget> m_mistTarget;
    std::unique_ptr<ShaderProgram> m_program;
    std::unique_ptr<ShaderProgram> m_rayProgram;
    // The structure the ray build was made for: a rebuilt scene brings a new one.
    const KRRhiTopLevelAS* m_rayStructure = nullptr;
};
