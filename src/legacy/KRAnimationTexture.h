// A vertex-animation clip on the GPU: a half-float RGBA texture whose texel (column v, row f)
// holds vertex v's position in frame f, and optionally a second one with per-frame vertex
// normals. Both are a power of two wide and high; shaders read texel centres.
#pragma once
#include "legacy/KRCarFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KRRhiDevice;
class KRRhiShaderProgram;
class KRRhiTexture;

class KRAnimationTexture {
public:
    static constexpr int kMostTextureSide = 16384;   // larger textures are only warned about

    explicit KRAnimationTexture(KRRhiDevice& device);
    ~KRAnimationTexture();

    // data: frame-major 16-bit components, 8 × the position, three per vertex. Replaces the
    // position texture. Missing components read as 0.
    void uploadAnimationData(const std::vector<std::int16_t>& data, int vertexCount, int frameCount);
    // Area-weighted vertex normals of every frame; faces naming a vertex outside the clip and
    // degenerate faces are left out. Needs the positions uploaded first.
    void uploadNormalData(const std::vector<std::int16_t>& data, const std::vector<CarFace>& faces, int vertexCount,
                          int frameCount);
    // Sets the sampler uniform to the unit and binds the position texture when there is one.
    void bind(KRRhiShaderProgram& program, const std::string& uniformName, int textureUnit) const;
    // The same with the normal texture; nothing without one.
    void bindNormals(KRRhiShaderProgram& program, const std::string& uniformName, int textureUnit) const;

    // (width, height) for a clip; warns when a side exceeds kMostTextureSide.
    static std::pair<int, int> calculateTextureDimensions(int vertexCount, int frameCount);
    // 1 for n ≤ 0, else the smallest power of two ≥ n.
    static int nextPowerOf2(int n);

    KRRhiTexture* getPositionTexture() const { return positionTexture.get(); }
    KRRhiTexture* getNormalTexture() const { return normalTexture.get(); }

    KRRhiDevice& device;
    std::unique_ptr<KRRhiTexture> positionTexture;
    std::unique_ptr<KRRhiTexture> normalTexture;
    int width = 0, height = 0;           // 0 until positions are uploaded
    int vertexCount = 0, frameCount = 0;
    std::string debugName;               // named in log lines
};
