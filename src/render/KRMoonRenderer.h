// A celestial body drawn from a legacy model: a camera-facing disc of a given apparent size, far
// out along its direction, lit by nothing but itself. The session keeps one for the moon; the sun
// renderer owns another as its classic disc.
#pragma once
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <string>

class Camera;
class KRGeometry;
class KRRhiDevice;
class ShaderProgram;
class V2CarFile;
class V2CarFilePreloader;

class KRMoonRenderer {
public:
    static constexpr float kMaximumDistance = 6000.0f;

    // The body from a model through the preloader, or null (the caller keeps its procedural disc)
    // when the model, its geometry or its program is missing.
    static std::unique_ptr<KRMoonRenderer> load(KRRhiDevice& device, V2CarFilePreloader& preloader,
                                                const std::string& modelPath, const std::string& shaderFolder,
                                                float apparentDiameter);

    // Logs and draws nothing when the model or its geometry is missing or the program fails to build.
    KRMoonRenderer(KRRhiDevice& device, std::shared_ptr<V2CarFile> model, const std::string& shaderFolder);
    ~KRMoonRenderer();
    KRMoonRenderer(const KRMoonRenderer&) = delete;
    KRMoonRenderer& operator=(const KRMoonRenderer&) = delete;

    // Where the body stands and how it faces the camera: columns right, up and back toward the
    // camera scaled to the apparent size, then the position.
    static glm::mat4 placement(const Camera& camera, const glm::vec3& unitDirection, float apparentDiameter,
                               float halfExtent);
    bool usable() const { return m_geometry != nullptr && m_program != nullptr; }
    float halfExtent() const { return m_halfExtent; }

    // Draws the body toward direction into the bound target.
    void render(const Camera& camera, const glm::vec3& direction);

    float brightness = 2.4f;
    bool hdr = false;
    bool raw = false; // additive with the model's own colours; the target's alpha is kept
    glm::vec3 tint{1.0f};
    float opacity = 1.0f;
    float apparentDiameter = 8.0f; // degrees

private:
    void measureModel();
    void buildProgram(const std::string& shaderFolder);
    void writeUniforms(const Camera& camera);

    KRRhiDevice& m_device;
    std::shared_ptr<V2CarFile> m_model;
    std::shared_ptr<KRGeometry> m_geometry;
    std::unique_ptr<ShaderProgram> m_program;
    float m_halfExtent = 1.0f;
};
