#include "world/core/KRWorldModel.h"

#include "ai/core/KRObjectFootprint.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRMapType.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// A file value doubled into engine units, held to the 32-bit range.
std::int32_t doubled(std::int32_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(value) * 2,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

constexpr std::size_t kFaceBytes = 64;
constexpr std::size_t kVertexBytes = 16;
constexpr std::size_t kPartBytes = 48;
constexpr std::size_t kPartNameBytes = 32;

void throwIfFailed(const KRByteCursor& cursor)
{
    if (!cursor.ok()) {
        throw std::runtime_error("World model record is cut short: " + cursor.error());
    }
}

std::vector<std::uint16_t> readTexels(KRByteCursor& cursor, std::size_t bytes, const char* what)
{
    const auto raw = cursor.getBytes(bytes, what);
    std::vector<std::uint16_t> texels((raw.size() + 1) / 2, 0);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        texels[i / 2] |= static_cast<std::uint16_t>(raw[i] << (8 * (i % 2)));
    }
    return texels;
}

// A process-wide serial, so a model made where an earlier one lived never shares its cache keys.
std::string nextModelKey()
{
    static std::atomic<std::uint64_t> serial{0};
    return "world_obj_" + std::to_string(++serial);
}

} // namespace

KRWorldModel::KRWorldModel(const ObjectInfo& info) : m_info(info), m_modelKey(nextModelKey()) {}

KRWorldModel::KRWorldModel(KRMapType type, KRByteCursor& cursor, bool buildTextures)
    : mapType(type), m_buildTextures(buildTextures), m_modelKey(nextModelKey())
{
    readObjectInfo(cursor);
    const std::string meshRefusal = readMesh(cursor, buildTextures);
    std::string animationRefusal;
    if (static_cast<std::uint32_t>(m_info.flags) & 0x80000000u) {
        animationRefusal = readAnimation(cursor, meshRefusal.empty());
    }
    throwIfFailed(cursor);
    if (!meshRefusal.empty() || !animationRefusal.empty()) {
        throw std::runtime_error(meshRefusal.empty() ? animationRefusal : meshRefusal);
    }
    attachClipToGeometry();
}

KRWorldModel::~KRWorldModel()
{
    KRGeometry::evictAnimationCache(m_modelKey);
}

void KRWorldModel::readObjectInfo(KRByteCursor& cursor)
{
    std::int32_t fields[16];
    for (std::int32_t& field : fields) {
        field = cursor.getInt32("object info");
    }
    throwIfFailed(cursor);
    std::memcpy(&m_info, fields, sizeof m_info);
    m_info.radius = doubled(m_info.radius);
    m_info.yLo = doubled(m_info.yLo);
    m_info.yHi = doubled(m_info.yHi);
    m_info.shadowLength = m_info.shadowLength / 128 * 128;
}

std::string KRWorldModel::readMesh(KRByteCursor& cursor, bool buildTextures)
{
    const std::uint32_t vertexCount = cursor.getUint32("model vertex count");
    const std::uint32_t faceCount = cursor.getUint32("model face count");
    const std::uint32_t partCount = cursor.getUint32("model part count");
    const std::uint32_t skinBytes = cursor.getUint32("model texture size");
    const bool sprite = mapType != KRMapType::V1;
    const std::uint64_t recordBytes = std::uint64_t(faceCount) * kFaceBytes + std::uint64_t(vertexCount) * kVertexBytes +
                                      std::uint64_t(partCount) * kPartBytes + skinBytes +
                                      (sprite ? kSpriteSide * kSpriteSide * 2u : 0u);
    if (!cursor.checkCount(static_cast<std::int64_t>(recordBytes), 1, "world model record")) {
        return {};
    }
    if (vertexCount > kMaxVertices || faceCount > kMaxFaces || partCount > kMaxParts || skinBytes > kMaxSkinBytes) {
        cursor.skip(recordBytes, "world model record");
        return "World model has invalid data: vcount=" + std::to_string(vertexCount) + " fcount=" +
               std::to_string(faceCount) + " objects=" + std::to_string(partCount) + " tsize=" +
               std::to_string(skinBytes);
    }
    MeshSource source;
    source.faces.reserve(faceCount);
    for (std::uint32_t i = 0; i < faceCount; ++i) {
        source.faces.push_back(readCarFace(cursor));
    }
    source.rawVertices.reserve(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        CarVertex vertex = readCarVertex(cursor);
        vertex.x *= 2.0f;
        vertex.y *= 2.0f;
        vertex.z *= -2.0f;
        source.rawVertices.push_back(vertex);
    }
    readParts(cursor, partCount, source.parts);
    source.sprite.assign(kSpriteSide * kSpriteSide, 0);
    if (buildTextures) {
        source.skin = readTexels(cursor, skinBytes, "model texture");
        if (sprite) {
            source.sprite = readTexels(cursor, kSpriteSide * kSpriteSide * 2u, "model sprite");
        }
    } else {
        cursor.skip(skinBytes, "model texture");
        cursor.skip(sprite ? kSpriteSide * kSpriteSide * 2u : 0u, "model sprite");
    }
    if (vertexCount == 0 || faceCount == 0) {
        return "World model has no vertices or faces";
    }
    const IndexedMeshLoader drawable(source.rawVertices, source.faces, nullptr);
    source.vertices = drawable.getVertices();
    source.indices = drawable.getIndices();
    buildFromMesh(source);
    return {};
}

void KRWorldModel::readParts(KRByteCursor& cursor, std::uint32_t count, std::vector<RscSubObject>& parts)
{
    parts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto name = cursor.getBytes(kPartNameBytes, "model part name");
        RscSubObject part;
        part.name.assign(name.begin(), std::find(name.begin(), name.end(), std::uint8_t(0)));
        const float x = cursor.getFloat("model part pivot");
        const float y = cursor.getFloat("model part pivot");
        const float z = cursor.getFloat("model part pivot");
        part.pivot = {2.0f * x, 2.0f * y, -2.0f * z};
        part.parent = cursor.getInt16("model part parent");
        part.extra = cursor.getInt16("model part");
        parts.push_back(std::move(part));
    }
}

std::string KRWorldModel::readAnimation(KRByteCursor& cursor, bool build)
{
    cursor.skip(4, "model animation");
    const std::uint32_t vertexCount = cursor.getUint32("animation vertex count");
    const std::int32_t kps = cursor.getInt32("animation key frames per second");
    const std::int32_t frames = cursor.getInt32("animation frame count");
    const std::int64_t storedFrames = std::int64_t(frames) + 1;
    // The frames are 3 × 16-bit values per vertex and stored frame; a negative frame count makes
    // a block whose end cannot be known, which fails the cursor.
    // A product past 64 bits can't be in any file: count it as the largest, which the check refuses.
    std::int64_t components = 0;
    if (__builtin_mul_overflow(std::int64_t(vertexCount), storedFrames, &components) ||
        __builtin_mul_overflow(components, std::int64_t(3), &components)) {
        components = std::numeric_limits<std::int64_t>::max();
    }
    if (!cursor.checkCount(components, sizeof(std::int16_t), "animation frames")) {
        return {};
    }
    if (kps < 1 || frames < 0 || storedFrames > kMaxAnimationFrames || vertexCount > kMaxVertices || !build) {
        cursor.skip(static_cast<std::size_t>(components) * sizeof(std::int16_t), "animation frames");
        if (!build) {
            return {};
        }
        return "World model has invalid animation data: kps=" + std::to_string(kps) + " frames=" +
               std::to_string(storedFrames) + " vcount=" + std::to_string(vertexCount);
    }
    std::vector<std::int16_t> data(static_cast<std::size_t>(components));
    cursor.getInt16Array(data.data(), data.size(), "animation frames");
    // Mirrored depth; the one value without a negative counterpart becomes the largest.
    for (std::size_t i = 2; i < data.size(); i += 3) {
        data[i] = data[i] == std::numeric_limits<std::int16_t>::min() ? std::numeric_limits<std::int16_t>::max()
                                                                      : static_cast<std::int16_t>(-data[i]);
    }
    const auto durationMs = static_cast<std::uint32_t>(storedFrames * 1000 / kps);
    m_animation = std::make_shared<KRAnimation>("OBJECT_ANIMATION", kps, static_cast<int>(storedFrames),
                                                static_cast<int>(durationMs));
    m_animation->setAnimationData(std::move(data), static_cast<int>(vertexCount), m_faces, m_vertices);
    animated = true;
    return {};
}

void KRWorldModel::attachClipToGeometry()
{
    if (!m_geometry || !m_animation) {
        return;
    }
    m_geometry->modelKey = m_modelKey;
    m_geometry->animationScale = 1.0f;
}

void KRWorldModel::applyPushExtent(KRRhiShaderProgram& program) const
{
    program.setFloat("uPushModelBase", boundsMin.y);
    program.setFloat("uPushModelSpan", std::max(boundsMax.y - boundsMin.y, 0.0f));
}
