#include "world/KRGLTFMorphTexture.h"

#include "platform/KRLogger.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/KRRhiHalfFloat.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kBytesPerTexel = 8;

// Writes the first count deltas (three floats each) into row `row` of a texel array.
void writeRow(std::vector<float>& texels, int width, int row, const std::vector<float>& deltas, int count)
{
    std::copy_n(deltas.begin(), static_cast<std::size_t>(count) * 3,
                texels.begin() + static_cast<std::ptrdiff_t>(row) * width * 3);
}

KRGLTFMorphTexture::Box boxOf(const std::vector<float>& deltas, int count)
{
    constexpr float kFar = std::numeric_limits<float>::max();
    KRGLTFMorphTexture::Box box{kFar, kFar, kFar, -kFar, -kFar, -kFar};
    for (int vertex = 0; vertex < count; ++vertex) {
        for (int axis = 0; axis < 3; ++axis) {
            const float value = deltas[static_cast<std::size_t>(vertex) * 3 + static_cast<std::size_t>(axis)];
            box[static_cast<std::size_t>(axis)] = std::min(box[static_cast<std::size_t>(axis)], value);
            box[static_cast<std::size_t>(axis) + 3] = std::max(box[static_cast<std::size_t>(axis) + 3], value);
        }
    }
    return box;
}

} // namespace

KRGLTFMorphTexture::KRGLTFMorphTexture(KRRhiDevice& device, std::string name) : m_device(device), m_name(std::move(name))
{
}

KRGLTFMorphTexture::~KRGLTFMorphTexture() = default;
KRGLTFMorphTexture::KRGLTFMorphTexture(KRGLTFMorphTexture&& other) noexcept = default;

int KRGLTFMorphTexture::nextPowerOf2(int n)
{
    int power = 1;
    while (power < n) {
        power *= 2;
    }
    return power;
}

void KRGLTFMorphTexture::upload(const std::vector<KRGLTFMorphTarget>& targets, int vertexCount)
{
    if (vertexCount <= 0 || targets.empty()) {
        return;
    }
    m_vertexCount = vertexCount;
    m_frameCount = static_cast<int>(targets.size());
    m_width = nextPowerOf2(vertexCount);
    m_height = nextPowerOf2(m_frameCount);
    krConsoleLine() << "[KRGLTFMorphTexture] Uploading '" << m_name << "': " << m_frameCount << " morph targets, "
                    << vertexCount << " vertices -> " << m_width << "x" << m_height << " texture\n";
    const std::size_t texels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    std::vector<float> positions(texels * 3, 0.0f);
    const bool normals = std::any_of(targets.begin(), targets.end(),
                                     [](const KRGLTFMorphTarget& target) { return !target.normalDeltas.empty(); });
    std::vector<float> normalTexels;
    if (normals) {
        normalTexels.resize(texels * 3, 0.0f);
        for (std::size_t texel = 0; texel < texels; ++texel) {
            normalTexels[texel * 3 + 1] = 1.0f;
        }
    }
    m_frameBounds.assign(targets.size(), Box{});
    for (int frame = 0; frame < m_frameCount; ++frame) {
        const KRGLTFMorphTarget& target = targets[static_cast<std::size_t>(frame)];
        const int count = std::min(static_cast<int>(target.positionDeltas.size() / 3), vertexCount);
        writeRow(positions, m_width, frame, target.positionDeltas, count);
        m_frameBounds[static_cast<std::size_t>(frame)] = boxOf(target.positionDeltas, count);
        if (normals) {
            writeRow(normalTexels, m_width, frame, target.normalDeltas,
                     std::min(static_cast<int>(target.normalDeltas.size() / 3), vertexCount));
        }
    }
    const float megabytes = static_cast<float>(texels * kBytesPerTexel) / 1048576.0f;
    m_positions = makeTexture(positions, "MorphPositions");
    krConsoleLine() << "[KRGLTFMorphTexture] Position texture: " << megabytes << " MB (" << m_name << ")\n";
    if (normals) {
        m_normals = makeTexture(normalTexels, "MorphNormals");
        krConsoleLine() << "[KRGLTFMorphTexture] Normal texture: " << megabytes << " MB (" << m_name << ")\n";
    }
}

std::unique_ptr<KRRhiTexture> KRGLTFMorphTexture::makeTexture(const std::vector<float>& texels, const char* label) const
{
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA16F;
    desc.width = m_width;
    desc.height = m_height;
    desc.sampler.minFilter = 0;
    desc.sampler.magFilter = 0;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = 1;
    desc.sampler.wrapT = 1;
    desc.sampler.wrapR = 0;
    std::unique_ptr<KRRhiTexture> texture = m_device.createTexture(desc, label);
    if (!texture) {
        return nullptr;
    }
    std::vector<std::uint16_t> halves(texels.size() / 3 * 4);
    KRRhiPackRGB32FToRGBA16F(texels.data(), texels.size() / 3, halves.data());
    texture->upload(0, 0, halves.data(), halves.size() * sizeof(std::uint16_t));
    return texture;
}

void KRGLTFMorphTexture::bindPositions(ShaderProgram& program, const char* sampler, int unit) const
{
    program.program->setInt(sampler, unit);
    if (m_positions) {
        program.program->bindTexture(sampler, m_positions.get());
    }
}

void KRGLTFMorphTexture::bindNormals(ShaderProgram& program, const char* sampler, int unit) const
{
    if (m_normals) {
        program.program->setInt(sampler, unit);
        program.program->bindTexture(sampler, m_normals.get());
    }
}
