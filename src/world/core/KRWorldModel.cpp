#include "world/core/KRWorldModel.h"

#include "ai/core/KRObjectFootprint.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRBoneSway.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRMapType.h"
#include "legacy/KRTexture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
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
constexpr std::uint16_t kFoliageFaceFlags = 0x0001 | 0x0004;   // double-sided opacity face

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

} // namespace

KRWorldModel::KRWorldModel(const ObjectInfo& info) : m_info(info) {}

KRWorldModel::KRWorldModel(KRMapType mapType, KRByteCursor& cursor, bool buildTextures)
{
    readObjectInfo(cursor);
    const std::string meshRefusal = readMesh(mapType, cursor, buildTextures);
    std::string animationRefusal;
    if (static_cast<std::uint32_t>(m_info.flags) & 0x80000000u) {
        animationRefusal = readAnimation(cursor, meshRefusal.empty());
    }
    throwIfFailed(cursor);
    if (!meshRefusal.empty() || !animationRefusal.empty()) {
        throw std::runtime_error(meshRefusal.empty() ? animationRefusal : meshRefusal);
    }
}

KRWorldModel::~KRWorldModel() = default;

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

std::string KRWorldModel::readMesh(KRMapType mapType, KRByteCursor& cursor, bool buildTextures)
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
    m_faces.reserve(faceCount);
    for (std::uint32_t i = 0; i < faceCount; ++i) {
        m_faces.push_back(readCarFace(cursor));
    }
    m_vertices.reserve(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        CarVertex vertex = readCarVertex(cursor);
        vertex.x *= 2.0f;
        vertex.y *= 2.0f;
        vertex.z *= -2.0f;
        m_vertices.push_back(vertex);
    }
    readParts(cursor, partCount);
    std::vector<std::uint16_t> skin;
    if (buildTextures) {
        skin = readTexels(cursor, skinBytes, "model texture");
        if (sprite) {
            const std::vector<std::uint16_t> texels = readTexels(cursor, kSpriteSide * kSpriteSide * 2u, "model sprite");
            m_sprite = std::make_unique<KRTexture>(texels, texels.size(), kSpriteSide, kSpriteSide, false, true, 1);
        }
    } else {
        cursor.skip(skinBytes, "model texture");
        cursor.skip(sprite ? kSpriteSide * kSpriteSide * 2u : 0u, "model sprite");
    }
    if (vertexCount == 0 || faceCount == 0) {
        return "World model has no vertices or faces";
    }
    if (buildTextures) {
        m_skin = std::make_unique<KRTexture>(skin, skin.size(), kSkinSide, kSkinSide, false, true, 1);
        skinOpaqueShare = m_skin->opaqueShare();
    }
    std::size_t foliageFaces = 0;
    for (const CarFace& face : m_faces) {
        foliageFaces += (face.flags & kFoliageFaceFlags) == kFoliageFaceFlags ? 1 : 0;
    }
    foliageShare = static_cast<float>(foliageFaces) / static_cast<float>(m_faces.size());
    buildBoneSway();
    buildFootprint();
    return {};
}

void KRWorldModel::readParts(KRByteCursor& cursor, std::uint32_t count)
{
    m_parts.reserve(count);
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
        m_parts.push_back(std::move(part));
    }
}

void KRWorldModel::buildBoneSway()
{
    KRBoneSway rig = KRBoneSway::build(m_parts, m_vertices, m_faces);
    if (rig.empty()) {
        return;
    }
    std::cout << "[BoneSway] " << rig.summary() << "\n";
    if (std::getenv("KR_BONESWAY_DUMP")) {
        std::cout << rig.describe();
    }
    m_boneSway = std::make_shared<const KRBoneSway>(std::move(rig));
}

void KRWorldModel::buildFootprint()
{
    if (!hasBoundingBox() || foliageShare > 0.0f) {
        return;
    }
    // Model units are a sixteenth of world units; the walls are what stands 3 to 16 units up.
    constexpr KRObjectFootprint::Params kWallBand{0.0625f, 2.0f, 3.0f, 16.0f};
    std::vector<glm::vec3> positions;
    positions.reserve(m_vertices.size());
    for (const CarVertex& vertex : m_vertices) {
        positions.emplace_back(vertex.x, vertex.y, vertex.z);
    }
    std::vector<unsigned> indices;
    indices.reserve(m_faces.size() * 3);
    for (const CarFace& face : m_faces) {
        indices.insert(indices.end(), {static_cast<unsigned>(face.v[0]), static_cast<unsigned>(face.v[1]),
                                       static_cast<unsigned>(face.v[2])});
    }
    auto footprint = std::make_unique<KRObjectFootprint>(KRObjectFootprint::build(positions, indices, kWallBand));
    if (!footprint->empty()) {
        m_footprint = std::move(footprint);
    }
}

int KRWorldModel::applyFoliageWeights(const std::uint8_t*, int, int)
{
    return 0;   // the weights paint drawable vertices, which this model doesn't build yet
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
    return {};
}
