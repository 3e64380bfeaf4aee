// The mesh-building step of a world-object model: box, canopy grid, trunk radii, sprite and skin,
// skin coverage, part rig, per-vertex sway attributes, drawable geometry, wall footprint and wind;
// and the switches the map sidecar sets on a built model.
#include "world/core/KRWorldModel.h"

#include "ai/core/KRObjectFootprint.h"
#include "legacy/KRAnimation.h"
#include "legacy/KRBoneSway.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <numbers>
#include <stdexcept>

namespace {

constexpr std::uint16_t kFoliageFaceFlags = 0x0001 | 0x0004;   // double-sided opacity face
constexpr int kCanopyCells = KRWorldModel::kCanopySide;

bool isFoliageFace(const CarFace& face)
{
    return (face.flags & kFoliageFaceFlags) == kFoliageFaceFlags;
}

float horizontalReach(const CarVertex& vertex)
{
    return std::sqrt(vertex.x * vertex.x + vertex.z * vertex.z);
}

// The cell of a coordinate along one axis of the 16-cell canopy grid; a coordinate off the grid gives
// -1 or kCanopyCells (never a converted value out of int's range), and one that is not a number -1.
int canopyCell(float value, float minimum, float maximum)
{
    const float cell = (value - minimum) / std::max(maximum - minimum, 0.0001f) * 15.0f + 0.5f;
    if (std::isnan(cell)) {
        return -1;
    }
    return static_cast<int>(std::clamp(cell, -1.0f, static_cast<float>(kCanopyCells)));
}

// A texel coordinate held to [0, limit - 1] before it becomes an int; one that is not a number gives 0.
int clampedTexel(float value, int limit)
{
    if (!(value > 0.0f)) {
        return 0;
    }
    return static_cast<int>(std::min(value, static_cast<float>(std::max(limit - 1, 0))));
}

// Marks the skin texels whose centres a face's texture triangle covers.
void coverFace(const CarFace& face, int width, int height, std::vector<std::uint8_t>& mask)
{
    const glm::vec2 a(face.tu[0], face.tv[0]), b(face.tu[1], face.tv[1]), c(face.tu[2], face.tv[2]);
    const int column0 = clampedTexel(std::floor(std::min({a.x, b.x, c.x})), width);
    const int column1 = clampedTexel(std::ceil(std::max({a.x, b.x, c.x})), width);
    const int row0 = clampedTexel(std::floor(std::min({a.y, b.y, c.y})), height);
    const int row1 = clampedTexel(std::ceil(std::max({a.y, b.y, c.y})), height);
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const bool degenerate = std::abs(area) < 0.000001f;
    for (int row = row0; row <= row1; ++row) {
        for (int column = column0; column <= column1; ++column) {
            bool covered = degenerate;
            if (!degenerate) {
                const glm::vec2 p(column + 0.5f, row + 0.5f);
                const float wa = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
                const float wb = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
                covered = wa >= -0.02f && wb >= -0.02f && 1.0f - wa - wb >= -0.02f;
            }
            if (covered) {
                mask[static_cast<std::size_t>(row) * width + column] = 1;
            }
        }
    }
}

// The extents of the raw vertices that the sway attributes are measured over.
struct SwayFrame {
    glm::vec3 minimum{0.0f};
    glm::vec3 maximum{0.0f};
    float height = 0.0f;
    glm::vec2 centre{0.0f};   // x, z
    float reach = 0.0f;
    float extent = 0.0f;

    explicit SwayFrame(const std::vector<CarVertex>& raw)
    {
        minimum = maximum = glm::vec3(raw.front().x, raw.front().y, raw.front().z);
        for (const CarVertex& v : raw) {
            minimum = glm::min(minimum, glm::vec3(v.x, v.y, v.z));
            maximum = glm::max(maximum, glm::vec3(v.x, v.y, v.z));
        }
        height = std::max(maximum.y - minimum.y, 0.001f);
        centre = {(minimum.x + maximum.x) / 2.0f, (minimum.z + maximum.z) / 2.0f};
        float widest = 0.0f;
        for (const CarVertex& v : raw) {
            widest = std::max(widest, glm::length(glm::vec2(v.x, v.z) - centre));
        }
        reach = std::max(0.001f, widest);
        extent = std::max({0.001f, height, maximum.x - minimum.x, maximum.z - minimum.z});
    }

    glm::vec3 attributesOf(const glm::vec3& p, float bone) const
    {
        const float a = std::clamp((p.y - minimum.y) / height, 0.0f, 1.0f);
        const float b = std::clamp((glm::length(glm::vec2(p.x, p.z) - centre) / reach - 0.15f) / 0.70000005f, 0.0f, 1.0f);
        const float bend = a * a * (0.25f + 0.75f * b * b * (3.0f - 2.0f * b));
        const float phase = (3.0f * std::numbers::pi_v<float> / extent) *
                            (0.5306686f * (p.x - minimum.x) + 0.75809807f * (p.y - minimum.y) +
                             0.37904903f * (p.z - minimum.z));
        return {bend, phase, bone};
    }
};

} // namespace

void KRWorldModel::buildFromMesh(MeshSource& source)
{
    m_footprint.reset();
    m_boneSway.reset();
    m_farGeometry.reset();
    if (source.rawVertices.empty()) {
        throw std::out_of_range("World model mesh has no vertices");
    }
    m_vertices = source.rawVertices;
    m_faces = source.faces;
    m_parts = source.parts;
    measureShape();
    std::unique_ptr<KRTexture> sprite = buildSprite(source.sprite);
    buildSkin(source);
    measureCoverage(source);
    buildBoneSway();
    const SwayFrame sway(m_vertices);
    for (Vertex& vertex : source.vertices) {
        const int bone = m_boneSway ? m_boneSway->boneOfVertex(static_cast<int>(vertex.owner)) : 0;
        vertex.foliage = sway.attributesOf(vertex.position, static_cast<float>(bone));
    }
    m_geometry.reset();
    if (m_buildTextures) {
        m_geometry = std::make_unique<KRGeometry>(source.vertices, source.indices, m_skin, "basic_shader");
        setBoneRigEnabled(rigEnabled && m_boneSway);
    }
    const auto foliageFaces = std::count_if(m_faces.begin(), m_faces.end(), isFoliageFace);
    foliageShare = m_faces.empty() ? 0.0f : static_cast<float>(foliageFaces) / static_cast<float>(m_faces.size());
    buildFootprint(source);
    buildFarGeometry(std::move(sprite));
    applyWind(sway.height, std::max(sway.maximum.x - sway.minimum.x, sway.maximum.z - sway.minimum.z));
}

void KRWorldModel::replaceMesh(MeshSource& source)
{
    buildFromMesh(source);
    animated = false;
    m_animation.reset();
    KRGeometry::evictAnimationCache(m_modelKey);
}

void KRWorldModel::measureShape()
{
    const CarVertex& first = m_vertices.front();
    boundsMin = glm::vec3(first.x - 0.5f, first.y - 0.5f, first.z);
    boundsMax = glm::vec3(first.x + 0.5f, first.y + 0.5f, first.z);
    for (const CarVertex& v : m_vertices) {
        boundsMin = glm::min(boundsMin, glm::vec3(v.x, v.y, v.z));
        boundsMax = glm::max(boundsMax, glm::vec3(v.x, v.y, v.z));
    }
    canopyHeights.fill(kEmptyCanopy);
    const float trunkTop = boundsMin.y + 0.3f * (boundsMax.y - boundsMin.y);
    float lowest = first.y - 0.5f, highest = first.y + 0.5f;
    trunkRadius = boleRadius = baseRadius = 0.0f;
    for (const CarVertex& v : m_vertices) {
        lowest = std::min(lowest, v.y);
        highest = std::max(highest, v.y);
        if (v.hide != 0) {
            continue;
        }
        const int row = std::clamp(canopyCell(v.z, boundsMin.z, boundsMax.z), 0, kCanopyCells - 1);
        const int column = std::clamp(canopyCell(v.x, boundsMin.x, boundsMax.x), 0, kCanopyCells - 1);
        float& cell = canopyHeights[static_cast<std::size_t>(row * kCanopyCells + column)];
        cell = std::max(cell, v.y);
        if (v.y <= trunkTop) {
            trunkRadius = std::max(trunkRadius, horizontalReach(v));
        }
    }
    for (const CarFace& face : m_faces) {
        for (int corner = 0; corner < 3 && !isFoliageFace(face); ++corner) {
            const int index = face.v[corner];
            if (index >= 0 && static_cast<std::size_t>(index) < m_vertices.size() && m_vertices[index].hide == 0 &&
                m_vertices[index].y <= trunkTop) {
                boleRadius = std::max(boleRadius, horizontalReach(m_vertices[index]));
            }
        }
    }
    const float bandTop = lowest + std::max(0.05f * (highest - lowest), 2.0f);
    for (const CarVertex& v : m_vertices) {
        if (v.hide == 0 && v.y <= bandTop) {
            baseRadius = std::max(baseRadius, horizontalReach(v));
        }
    }
}

std::unique_ptr<KRTexture> KRWorldModel::buildSprite(const std::vector<std::uint16_t>& texels)
{
    impostorReady = false;
    const auto painted = std::count_if(texels.begin(), texels.end(), [](std::uint16_t t) { return (t & 0x7FFF) != 0; });
    spriteHasContent = painted > static_cast<long>(texels.size() / 4 / 25);
    if (!m_buildTextures) {
        return nullptr;
    }
    return std::make_unique<KRTexture>(texels, texels.size(), kSpriteSide, kSpriteSide, false, true, 1);
}

void KRWorldModel::buildFarGeometry(std::unique_ptr<KRTexture> sprite)
{
    if (!sprite) {
        return;
    }
    // Two triangles over the box in the plane z = 0: x, y, u, v.
    const float corners[6][4] = {{boundsMin.x, boundsMin.y, 0, 1}, {boundsMin.x, boundsMax.y, 0, 0},
                                 {boundsMax.x, boundsMin.y, 1, 1}, {boundsMax.x, boundsMin.y, 1, 1},
                                 {boundsMin.x, boundsMax.y, 0, 0}, {boundsMax.x, boundsMax.y, 1, 0}};
    std::vector<Vertex> quad;
    for (const auto& c : corners) {
        quad.emplace_back(glm::vec3(c[0], c[1], 0.0f), glm::vec2(c[2], c[3]), glm::vec3(0, 0, 1), false, 1.0f, 0u, 4u);
    }
    static_assert(sizeof(Vertex) == KRSimpleGeometry::kVertexStride);
    std::vector<std::uint8_t> bytes(quad.size() * sizeof(Vertex));
    std::memcpy(bytes.data(), quad.data(), bytes.size());
    m_farGeometry = std::make_unique<KRSimpleGeometry>(std::move(bytes), std::move(sprite));
}

const KRTexture* KRWorldModel::sprite() const
{
    return m_farGeometry ? m_farGeometry->getTexture() : nullptr;
}

void KRWorldModel::buildSkin(MeshSource& source)
{
    if (source.skinTexture) {
        m_skin = source.skinTexture;
    } else if (m_buildTextures) {
        std::vector<std::uint16_t> texels = source.skin;
        texels.resize(static_cast<std::size_t>(source.skinWidth) * source.skinHeight, 0);
        m_skin = std::make_shared<KRTexture>(texels, texels.size(), source.skinHeight, source.skinWidth, false, true, 1);
        if (!source.hdPixels.empty()) {
            m_skin->applyHDOverridePixels(source.hdPixels, source.hdWidth, source.hdHeight, true, "replacement atlas");
        }
    } else {
        m_skin.reset();
    }
}

void KRWorldModel::measureCoverage(const MeshSource& source)
{
    const int width = source.skinWidth, height = source.skinHeight;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    if (!mask.empty()) {
        for (const CarFace& face : m_faces) {
            coverFace(face, width, height, mask);
        }
    }
    skinOpaqueShare = m_skin ? m_skin->opaqueShare() : 0.0f;
    std::size_t covered = 0, opaque = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i]) {
            ++covered;
            opaque += (i < source.skin.size() && (source.skin[i] & 0x7FFF) != 0) ? 1 : 0;
        }
    }
    opaqueCoverage = covered > 0 ? static_cast<float>(opaque) / static_cast<float>(covered) : skinOpaqueShare;
    if (opaqueCoverage >= 0.0f && opaqueCoverage < 0.15f) {
        std::cout << "[WorldModel] Warning: very low opaque coverage (" << static_cast<int>(opaqueCoverage * 100.0f)
                  << "%) — thin geometry may produce artifacts at distance\n";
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
    m_boneSway = std::make_shared<KRBoneSway>(std::move(rig));
}

void KRWorldModel::buildFootprint(const MeshSource& source)
{
    if (!hasBoundingBox() || foliageShare > 0.0f) {
        return;
    }
    // Model units are a sixteenth of world units; the walls are what stands 3 to 16 units up.
    constexpr KRObjectFootprint::Params kWallBand{0.0625f, 2.0f, 3.0f, 16.0f};
    std::vector<glm::vec3> positions;
    positions.reserve(source.vertices.size());
    for (const Vertex& vertex : source.vertices) {
        positions.push_back(vertex.position);
    }
    const std::vector<unsigned> indices(source.indices.begin(), source.indices.end());
    auto footprint = std::make_unique<KRObjectFootprint>(KRObjectFootprint::build(positions, indices, kWallBand));
    if (!footprint->empty()) {
        m_footprint = std::move(footprint);
    }
}

void KRWorldModel::applyWind(float height, float width)
{
    KRGeometry::loadWindConfig();
    swayAmplitude = std::sqrt(height * 300.0f) * KRGeometry::s_wind_sway_fraction;
    if (!m_geometry) {
        return;
    }
    const bool broadAndFlat = width > 1.5f * height && width > 768.0f;
    m_geometry->windInfluence = foliageShare > 0.0f ? swayAmplitude : 0.0f;
    m_geometry->pushable = foliageShare > 0.0f && m_info.radius < 1 && !broadAndFlat;
}

void KRWorldModel::setBoneRigEnabled(bool enabled)
{
    rigEnabled = enabled;
    if (!m_geometry) {
        return;
    }
    if (enabled && !m_boneSway) {
        std::cout << "[WorldModel] rig requested but the model has no parts table to rig\n";
    }
    m_geometry->boneSway = enabled ? m_boneSway : nullptr;
}

void KRWorldModel::setSwayOverride(bool on)
{
    swayOverride = on ? 1 : 0;
    if (!m_geometry) {
        return;
    }
    m_geometry->windInfluence = on ? swayAmplitude : 0.0f;
    std::cout << "[WorldModel] sway " << (on ? "forced ON" : "forced OFF") << " by map sidecar\n";
}

bool KRWorldModel::isYieldable() const
{
    if (m_footprint) {
        return false;
    }
    if (yieldOverride >= 0) {
        return yieldOverride != 0;
    }
    return m_geometry && m_geometry->windInfluence > 0.0f;
}

int KRWorldModel::applyFoliageWeights(const std::uint8_t* pixels, int width, int height)
{
    if (!m_geometry) {
        return 0;
    }
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uvs;
    positions.reserve(m_geometry->GetVertices().size());
    uvs.reserve(m_geometry->GetVertices().size());
    for (const Vertex& vertex : m_geometry->GetVertices()) {
        positions.push_back(vertex.position);
        uvs.push_back(vertex.uv);
    }
    return m_geometry->applyFoliageParts(KRFoliageWeights::bake(positions, uvs, pixels, width, height));
}

bool KRWorldModel::canopyTopAt(float x, float z, float& height, bool& edge) const
{
    const int column = canopyCell(x, boundsMin.x, boundsMax.x);
    const int row = canopyCell(z, boundsMin.z, boundsMax.z);
    const auto cellAt = [this](int r, int c) { return canopyHeights[static_cast<std::size_t>(r * kCanopyCells + c)]; };
    if (column < 0 || row < 0 || column >= kCanopyCells || row >= kCanopyCells || cellAt(row, column) == kEmptyCanopy) {
        return false;
    }
    height = cellAt(row, column);
    const int last = kCanopyCells - 1;
    edge = row == 0 || column == 0 || row == last || column == last || cellAt(row, column - 1) == kEmptyCanopy ||
           cellAt(row, column + 1) == kEmptyCanopy || cellAt(row - 1, column) == kEmptyCanopy ||
           cellAt(row + 1, column) == kEmptyCanopy;
    return true;
}
