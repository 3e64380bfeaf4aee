// One static, textured, non-indexed mesh drawn many times with per-instance matrices: world
// objects seen from afar (with an optional baked impostor texture) and simple debug meshes. It
// can also be drawn with another renderer's program through a layout that supplies what that
// program reads.
//
// Render thread only. The shared device and shader folder are set before the first mesh is made.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>

class Camera;
class KRRhiBuffer;
class KRRhiDevice;
class KRRhiTexture;
class KRTexture;
class ShaderProgram;

class KRSimpleGeometry {
public:
    // The engine's model vertex record: position at byte 0, texture coordinates at 12, normal at 20.
    static constexpr int kVertexStride = 72;
    static constexpr int kInstanceStride = 64;
    static constexpr int kMeshConstantBytes = 28;
    static constexpr const char* kNoDeviceMessage = "KRSimpleGeometry::setShaderDevice was not called before a model loaded";

    static KRRhiDevice* s_shaderDevice;
    static void setShaderDevice(KRRhiDevice* device) { s_shaderDevice = device; }
    // The folder of "simple_geo.vs" and "simple_geo.fs": the loaded configuration's shader folder.
    static void setShaderFolder(std::string folder);

    // vertexBytes: whole 72-byte vertex records. Throws std::runtime_error (kNoDeviceMessage)
    // without a shared device.
    KRSimpleGeometry(std::vector<std::uint8_t> vertexBytes, std::unique_ptr<KRTexture> texture);
    ~KRSimpleGeometry();
    KRSimpleGeometry(const KRSimpleGeometry&) = delete;
    KRSimpleGeometry& operator=(const KRSimpleGeometry&) = delete;

    // Every vertex once, as the first instance, with the own program and texture.
    void Draw();
    // Every vertex for each uploaded instance; the impostor, when set, replaces the texture.
    void DrawInstances(const KRRhiFixedFunction* fixed = nullptr);
    // Every vertex for each uploaded instance through another program and the mesh layout; nothing
    // without instances. Binds no texture.
    void DrawInstancesMeshLayout(ShaderProgram& program, const KRRhiFixedFunction* fixed = nullptr);
    void UpdateInstances(const std::vector<glm::mat4>& matrices);
    // "projection_view" of the own program.
    void Update(const Camera& camera);
    // "MVP" of the own program: the camera's projection-view times the placement's model matrix.
    void Update(const glm::mat4& model, const Camera& camera);

    void setImpostorTexture(std::unique_ptr<KRRhiTexture> texture, bool albedoIsBGR);
    KRRhiTexture* getImpostorTexture() const { return m_impostor.get(); }
    bool impostorIsBGR() const { return m_impostorIsBGR; }
    ShaderProgram* getShader() const { return m_shader.get(); }
    KRTexture* getTexture() const { return m_texture.get(); }
    int vertexCount() const { return static_cast<int>(m_vertexBytes.size() / kVertexStride); }
    int instanceCount() const { return m_instanceCount; }

private:
    static KRRhiDevice& requireDevice();
    void loadObjectIntoMemoryBuffer();
    void draw(ShaderProgram& program, const KRRhiVertexLayout& layout, int streams, int instances,
              const KRRhiFixedFunction* fixed);

    static std::string s_shaderFolder;

    std::vector<std::uint8_t> m_vertexBytes;
    std::unique_ptr<KRTexture> m_texture;
    std::unique_ptr<KRRhiTexture> m_impostor;
    bool m_impostorIsBGR = true;
    std::unique_ptr<ShaderProgram> m_shader;
    std::unique_ptr<KRRhiBuffer> m_vertexBuffer;
    std::unique_ptr<KRRhiBuffer> m_instanceBuffer;
    std::unique_ptr<KRRhiBuffer> m_meshConstants;
    KRRhiVertexLayout m_simpleLayout;
    KRRhiVertexLayout m_meshLayout;
    int m_instanceCount = 0;
};
