// The frames of one glTF creature animation on the GPU: one row per frame and one texel per
// vertex holding that vertex's position delta (and, when the frames carry them, normal delta) in
// four half floats, both sides powers of two; and the box of every frame's deltas.
#pragma once
#include "world/KRGLTFModelData.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class KRRhiDevice;
class KRRhiTexture;
class ShaderProgram;

class KRGLTFMorphTexture {
public:
    using Box = std::array<float, 6>; // minimum x, y, z, then maximum x, y, z

    KRGLTFMorphTexture(KRRhiDevice& device, std::string name);
    ~KRGLTFMorphTexture();
    KRGLTFMorphTexture(KRGLTFMorphTexture&& other) noexcept;
    KRGLTFMorphTexture(const KRGLTFMorphTexture&) = delete;
    KRGLTFMorphTexture& operator=(const KRGLTFMorphTexture&) = delete;

    // One frame per target; nothing without targets or vertices.
    void upload(const std::vector<KRGLTFMorphTarget>& targets, int vertexCount);
    // 1 for n <= 0, else the smallest power of two not below n.
    static int nextPowerOf2(int n);

    void bindPositions(ShaderProgram& program, const char* sampler, int unit) const;
    // Nothing at all without normal deltas.
    void bindNormals(ShaderProgram& program, const char* sampler, int unit) const;

    int getVertexCount() const { return m_vertexCount; }
    int getFrameCount() const { return m_frameCount; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    const std::vector<Box>& getFrameBounds() const { return m_frameBounds; }
    KRRhiTexture* getPositionTexture() const { return m_positions.get(); }
    KRRhiTexture* getNormalTexture() const { return m_normals.get(); }

private:
    std::unique_ptr<KRRhiTexture> makeTexture(const std::vector<float>& texels, const char* label) const;

    KRRhiDevice& m_device;
    std::unique_ptr<KRRhiTexture> m_positions;
    std::unique_ptr<KRRhiTexture> m_normals;
    int m_width = 0;
    int m_height = 0;
    int m_vertexCount = 0;
    int m_frameCount = 0;
    std::string m_name;
    std::vector<Box> m_frameBounds;
};
