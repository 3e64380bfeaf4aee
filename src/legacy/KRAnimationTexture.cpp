#include "legacy/KRAnimationTexture.h"

#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiHalfFloat.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

namespace {

constexpr double kBytesPerTexel = 8.0;

bool assetDetail()
{
    return KRLogger::instance().detail().assets;
}

double megabytes(int width, int height)
{
    return static_cast<double>(width) * height * kBytesPerTexel / 1048576.0;
}

// Packs three-float texels to half floats and uploads them as a new width × height texture.
std::unique_ptr<KRRhiTexture> uploadFrameTable(KRRhiDevice& device, const std::vector<float>& texels, int width, int height,
                                               const char* label)
{
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint16_t> packed(count * 4);
    KRRhiPackRGB32FToRGBA16F(texels.data(), count, packed.data());
    KRRhiTextureDesc desc;
    desc.kind = KRRhiTexture2D;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.samples = 1;
    desc.sampler.minFilter = 0;
    desc.sampler.magFilter = 0;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = 0;
    desc.sampler.wrapT = 0;
    desc.sampler.wrapR = 0;
    std::unique_ptr<KRRhiTexture> texture = device.createTexture(desc, label);
    texture->upload(0, 0, packed.data(), packed.size() * sizeof(std::uint16_t));
    return texture;
}

// Vertex v of frame f, in model units; 0 for components the data does not hold.
glm::vec3 framePosition(const std::vector<std::int16_t>& data, int vertexCount, int frame, int vertex)
{
    const std::size_t first = (static_cast<std::size_t>(frame) * static_cast<std::size_t>(vertexCount) + vertex) * 3;
    glm::vec3 p(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        if (first + axis < data.size()) {
            p[axis] = static_cast<float>(data[first + axis]) / 8.0f;
        }
    }
    return p;
}

void bindTo(KRRhiShaderProgram& program, const std::string& uniformName, int textureUnit, KRRhiTexture* texture)
{
    program.setInt(uniformName, textureUnit);
    if (texture != nullptr) {
        program.bindTexture(uniformName, texture);
    }
}

} // namespace

KRAnimationTexture::KRAnimationTexture(KRRhiDevice& renderDevice) : device(renderDevice) {}

KRAnimationTexture::~KRAnimationTexture() = default;

int KRAnimationTexture::nextPowerOf2(int n)
{
    int power = 1;
    while (power < n && power < (1 << 30)) {
        power <<= 1;
    }
    return power;
}

std::pair<int, int> KRAnimationTexture::calculateTextureDimensions(int vertices, int frames)
{
    const int w = nextPowerOf2(vertices);
    const int h = nextPowerOf2(frames);
    if (w > kMostTextureSide || h > kMostTextureSide) {
        krConsoleLine() << "[KRAnimationTexture] WARNING: Texture dimensions (" << w << "x" << h << ") exceed max size "
              << kMostTextureSide << '\n';
        krConsoleLine() << "[KRAnimationTexture] Animation may not work correctly on this GPU!" << '\n';
    }
    return {w, h};
}

void KRAnimationTexture::uploadAnimationData(const std::vector<std::int16_t>& data, int vertices, int frames)
{
    vertexCount = vertices;
    frameCount = frames;
    std::tie(width, height) = calculateTextureDimensions(vertices, frames);
    if (assetDetail()) {
        krConsoleLine() << "[KRAnimationTexture] Uploading animation: " << debugName << " (" << vertices << " verts, " << frames
              << " frames)" << " -> " << width << "x" << height << " texture" << '\n';
    }
    std::vector<float> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0.0f);
    for (int f = 0; f < frames; ++f) {
        for (int v = 0; v < vertices; ++v) {
            const glm::vec3 p = framePosition(data, vertices, f, v);
            float* texel = &texels[(static_cast<std::size_t>(f) * width + v) * 3];
            texel[0] = p.x;
            texel[1] = p.y;
            texel[2] = p.z;
        }
    }
    positionTexture = uploadFrameTable(device, texels, width, height, "AnimationPositions");
    krConsoleLine() << "[KRAnimationTexture] Uploaded " << megabytes(width, height) << " MB to GPU (" << debugName << ")" << '\n';
}

void KRAnimationTexture::uploadNormalData(const std::vector<std::int16_t>& data, const std::vector<CarFace>& faces,
                                          int vertices, int frames)
{
    if (width == 0 || height == 0) {
        krConsoleLine() << "[KRAnimationTexture] ERROR: uploadNormalData called before uploadAnimationData!" << '\n';
        return;
    }
    if (assetDetail()) {
        krConsoleLine() << "[KRAnimationTexture] Computing normals for: " << debugName << " (" << vertices << " verts, " << frames
              << " frames, " << faces.size() << " faces)" << '\n';
    }
    std::vector<float> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0.0f);
    for (std::size_t t = 0; t < texels.size(); t += 3) {
        texels[t + 1] = 1.0f;
    }
    const int columns = std::min(vertices, width);
    const int rows = std::min(frames, height);
    std::vector<glm::vec3> positions(static_cast<std::size_t>(std::max(vertices, 0)));
    std::vector<glm::vec3> sums(positions.size());
    for (int f = 0; f < rows; ++f) {
        for (int v = 0; v < vertices; ++v) {
            positions[v] = framePosition(data, vertices, f, v);
        }
        std::fill(sums.begin(), sums.end(), glm::vec3(0.0f));
        for (const CarFace& face : faces) {
            if (face.v[0] < 0 || face.v[1] < 0 || face.v[2] < 0 || face.v[0] >= vertices || face.v[1] >= vertices ||
                face.v[2] >= vertices) {
                continue;
            }
            const glm::vec3 a = positions[face.v[0]], b = positions[face.v[1]], c = positions[face.v[2]];
            const glm::vec3 n = glm::cross(b - a, c - a);
            if (glm::length(n) < 1e-4f) {
                continue;
            }
            for (int corner = 0; corner < 3; ++corner) {
                sums[face.v[corner]] += n;
            }
        }
        for (int v = 0; v < columns; ++v) {
            const float length = glm::length(sums[v]);
            const glm::vec3 n = length > 1e-4f ? sums[v] / length : glm::vec3(0.0f, 1.0f, 0.0f);
            float* texel = &texels[(static_cast<std::size_t>(f) * width + v) * 3];
            texel[0] = n.x;
            texel[1] = n.y;
            texel[2] = n.z;
        }
    }
    normalTexture = uploadFrameTable(device, texels, width, height, "AnimationNormals");
    if (assetDetail()) {
        krConsoleLine() << "[KRAnimationTexture] Uploaded normal texture: " << megabytes(width, height) << " MB (" << debugName << ")"
              << '\n';
    }
}

void KRAnimationTexture::bind(KRRhiShaderProgram& program, const std::string& uniformName, int textureUnit) const
{
    bindTo(program, uniformName, textureUnit, positionTexture.get());
}

void KRAnimationTexture::bindNormals(KRRhiShaderProgram& program, const std::string& uniformName, int textureUnit) const
{
    if (normalTexture) {
        bindTo(program, uniformName, textureUnit, normalTexture.get());
    }
}
