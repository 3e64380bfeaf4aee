// The map ray scene's static part: terrain and world-model structures, the hit records, the alpha
// masks and colour layers, and the binding to programs.
#include "render/KRMapRayScene.h"

#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapRscFile.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <iostream>

namespace {

constexpr std::uint32_t kColourKeyFace = 4;
constexpr std::uint8_t kTerrainMask = 1;
constexpr std::uint8_t kModelMask = 2;
constexpr int kGreyByte = 128;
constexpr std::int32_t kNight = 2;

bool usable(const KRTexture* texture)
{
    return texture != nullptr && texture->getWidth() >= 1 && texture->getHeight() >= 1 &&
           texture->pixels().size() >=
               static_cast<std::size_t>(texture->getWidth()) * static_cast<std::size_t>(texture->getHeight());
}

// The legacy texel that covers cell (row, column) of a side × side grid laid over the texture.
std::uint16_t texelFor(const KRTexture& texture, int row, int column, int side)
{
    const int y = texture.getHeight() * row / side;
    const int x = texture.getWidth() * column / side;
    return texture.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(texture.getWidth()) +
                            static_cast<std::size_t>(x)];
}

std::uint8_t expandFive(std::uint16_t value) { return static_cast<std::uint8_t>((value << 3) | (value >> 2)); }

std::unique_ptr<KRRhiBuffer> indexBuffer(KRRhiDevice& device, const std::vector<std::uint32_t>& indices, const char* label)
{
    if (indices.empty()) return nullptr;
    return device.createBuffer({KRRhiIndexData, KRRhiBufferStatic, indices.size() * sizeof(std::uint32_t)},
                               indices.data(), label);
}

KRRhiGeometryDesc triangles(KRRhiBuffer* positions, int vertexCount, KRRhiBuffer* indices, std::size_t indexCount,
                            bool opaque)
{
    KRRhiGeometryDesc desc;
    desc.vertices = positions;
    desc.vertexStride = 12;
    desc.vertexCount = vertexCount;
    desc.indices = indices;
    desc.indexFormat = KRRhiIndexFormat::UInt32;
    desc.indexCount = static_cast<int>(indexCount);
    desc.opaque = opaque;
    return desc;
}

// Record pair of one triangle: its three texture coordinates, a layer and a flag.
void pushTriangle(std::vector<glm::vec4>& records, const KRGeometry& geometry, const std::uint32_t* corners,
                  float layer, float flag)
{
    const auto uv = [&](int k) { return geometry.vertices[corners[k]].uv; };
    records.emplace_back(uv(0).x, uv(0).y, uv(1).x, uv(1).y);
    records.emplace_back(uv(2).x, uv(2).y, layer, flag);
}

} // namespace

KRMapRayScene::KRMapRayScene(KRRhiDevice& device, const std::vector<Chunk>& chunks, const V2MapRscFile* resources)
    : m_device(device)
{
    m_colourData.assign(static_cast<std::size_t>(kColourSide * kColourSide * 4), kGreyByte);
    buildTerrain(chunks);
    if (resources != nullptr) {
        for (int index = 0; index < resources->getWorldModelCount(); ++index) {
            if (const KRWorldModel* model = resources->getWorldModel(index)) buildModel(*model);
        }
    }
    buildTextures();
    buildScenes();
    std::cout << "[RayScene] terrain " << m_counts.chunks << " chunk(s), " << m_counts.models << " model(s), "
              << m_counts.placements << " placement(s), " << m_records.size() / 2 << " record(s), "
              << m_counts.maskLayers << " mask(s), " << m_counts.colourLayers << " colour layer(s)" << std::endl;
}

KRMapRayScene::~KRMapRayScene() = default;

void KRMapRayScene::install()
{
    setFactory([](KRRhiDevice& device, const std::vector<Chunk>& chunks, const V2MapRscFile* resources) {
        return std::make_unique<KRMapRayScene>(device, chunks, resources);
    });
}

void KRMapRayScene::buildTerrain(const std::vector<Chunk>& chunks)
{
    std::vector<KRRhiGeometryDesc> geometries;
    for (const Chunk& chunk : chunks) {
        if (chunk.vertexBuffer == nullptr || chunk.indexBuffer == nullptr || chunk.indexCount == 0) continue;
        KRRhiGeometryDesc desc;
        desc.vertices = chunk.vertexBuffer;
        desc.vertexOffset = chunk.reserved;
        desc.vertexStride = chunk.vertexStride;
        desc.vertexCount = static_cast<int>(chunk.vertexCount);
        desc.indices = chunk.indexBuffer;
        desc.indexFormat = chunk.indexFormat == 0 ? KRRhiIndexFormat::UInt16 : KRRhiIndexFormat::UInt32;
        desc.indexCount = static_cast<int>(chunk.indexCount);
        geometries.push_back(desc);
    }
    m_counts.chunks = static_cast<int>(geometries.size());
    if (!geometries.empty()) {
        m_terrainBottomLevel = m_device.createBottomLevelAS(geometries.data(), static_cast<int>(geometries.size()),
                                                            "Ray scene: terrain");
    }
}

void KRMapRayScene::buildModel(const KRWorldModel& model)
{
    const KRGeometry* geometry = model.getGeometry();
    if (geometry == nullptr || model.hidden || model.getPlacementCount() == 0 || geometry->vertices.empty() ||
        geometry->indices.size() <= 2) {
        return;
    }
    std::vector<glm::vec3> positions;
    if (geometry->restPositions.size() == geometry->vertices.size()) {
        positions = geometry->restPositions;
    } else {
        for (const Vertex& vertex : geometry->vertices) positions.push_back(vertex.position);
    }
    const KRTexture* texture = model.skin();
    const bool holed = texture == nullptr || texture->opaqueShare() < 0.999f;
    std::vector<std::uint32_t> opaque;
    std::vector<std::uint32_t> cutout;
    const std::vector<std::uint32_t>& indices = geometry->indices;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const bool keyed = holed || (geometry->vertices[indices[i]].flags & kColourKeyFace) != 0;
        (keyed ? cutout : opaque).insert((keyed ? cutout : opaque).end(), indices.begin() + static_cast<long>(i),
                                         indices.begin() + static_cast<long>(i) + 3);
    }
    Model built;
    built.source = &model;
    built.positions = m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, positions.size() * sizeof(glm::vec3)},
                                            positions.data(), "Ray scene: model positions");
    const int vertexCount = static_cast<int>(positions.size());
    std::vector<KRRhiGeometryDesc> geometries;
    built.opaqueFaces = indexBuffer(m_device, opaque, "Ray scene: opaque faces");
    if (built.opaqueFaces) geometries.push_back(triangles(built.positions.get(), vertexCount, built.opaqueFaces.get(), opaque.size(), true));

    const float colourLayer = static_cast<float>(appendColourLayer(model));
    const float sways = model.foliageShare > 0.0f && model.swayAmplitude > 0.0f ? 1.0f : 0.0f;
    m_records.emplace_back(static_cast<float>(cutout.size() / 3), opaque.empty() ? 0.0f : 1.0f, colourLayer, 0.0f);
    m_records.emplace_back(0.0f);
    built.firstRecord = static_cast<std::uint32_t>(m_records.size() / 2);
    if (!cutout.empty()) {
        const float maskLayer = static_cast<float>(m_counts.maskLayers);
        appendMaskLayer(model);
        for (std::size_t i = 0; i < cutout.size(); i += 3) pushTriangle(m_records, *geometry, &cutout[i], maskLayer, sways);
        built.cutoutFaces = indexBuffer(m_device, cutout, "Ray scene: cutout faces");
        geometries.push_back(triangles(built.positions.get(), vertexCount, built.cutoutFaces.get(), cutout.size(), false));
    }
    for (std::size_t i = 0; i < opaque.size(); i += 3) pushTriangle(m_records, *geometry, &opaque[i], colourLayer, 0.0f);
    built.bottomLevel = m_device.createBottomLevelAS(geometries.data(), static_cast<int>(geometries.size()), "Ray scene: model");
    if (!built.bottomLevel) return; // the records stay, so later models' indices hold
    m_counts.placements += static_cast<int>(model.getPlacementCount());
    ++m_counts.models;
    m_models.push_back(std::move(built));
}

int KRMapRayScene::appendColourLayer(const KRWorldModel& model)
{
    const KRTexture* texture = model.skin();
    if (!usable(texture)) return 0;
    const int layer = static_cast<int>(m_colourData.size() / (kColourSide * kColourSide * 4));
    for (int row = 0; row < kColourSide; ++row) {
        for (int column = 0; column < kColourSide; ++column) {
            const std::uint16_t texel = texelFor(*texture, row, column, kColourSide);
            m_colourData.push_back(expandFive(texel & 31));
            m_colourData.push_back(expandFive((texel >> 5) & 31));
            m_colourData.push_back(expandFive((texel >> 10) & 31));
            m_colourData.push_back(255);
        }
    }
    return layer;
}

void KRMapRayScene::appendMaskLayer(const KRWorldModel& model)
{
    const KRTexture* texture = model.skin();
    const std::size_t start = m_maskData.size();
    m_maskData.resize(start + static_cast<std::size_t>(kMaskSide * kMaskSide), 255);
    ++m_counts.maskLayers;
    if (!usable(texture)) return;
    for (int row = 0; row < kMaskSide; ++row) {
        for (int column = 0; column < kMaskSide; ++column) {
            const bool solid = (texelFor(*texture, row, column, kMaskSide) & 0x8000) != 0;
            m_maskData[start + static_cast<std::size_t>(row * kMaskSide + column)] = solid ? 255 : 0;
        }
    }
}

void KRMapRayScene::buildTextures()
{
    const float noRecord = 0.0f; // a buffer is never empty: one zero value stands in for no records
    m_cutoutRecords = m_records.empty()
                          ? m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof(float)}, &noRecord,
                                                  "Ray scene: cutout records")
                          : m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, m_records.size() * sizeof(glm::vec4)},
                                                  m_records.data(), "Ray scene: cutout records");
    const std::size_t maskLayerBytes = static_cast<std::size_t>(kMaskSide * kMaskSide);
    if (m_maskData.empty()) m_maskData.assign(maskLayerBytes, 255);
    const int maskLayers = static_cast<int>(m_maskData.size() / maskLayerBytes);
    const auto arrayTexture = [&](KRRhiFormat format, int side, int layers, const char* label) {
        KRRhiTextureDesc desc;
        desc.kind = KRRhiTexture2DArray;
        desc.format = format;
        desc.width = side;
        desc.height = side;
        desc.depth = layers;
        desc.sampler.wrapS = 0;
        desc.sampler.wrapT = 0;
        return m_device.createTexture(desc, label);
    };
    m_alphaMasks = arrayTexture(KRRhiFormat::R8, kMaskSide, maskLayers, "Ray scene: alpha masks");
    for (int layer = 0; m_alphaMasks && layer < maskLayers; ++layer) {
        m_alphaMasks->upload(0, layer, m_maskData.data() + static_cast<std::size_t>(layer) * maskLayerBytes, maskLayerBytes);
    }
    const std::size_t colourLayerBytes = static_cast<std::size_t>(kColourSide * kColourSide * 4);
    m_counts.colourLayers = static_cast<int>(m_colourData.size() / colourLayerBytes);
    m_modelColours = arrayTexture(KRRhiFormat::RGBA8, kColourSide, m_counts.colourLayers, "Ray scene: model colours");
    for (int layer = 0; m_modelColours && layer < m_counts.colourLayers; ++layer) {
        m_modelColours->upload(0, layer, m_colourData.data() + static_cast<std::size_t>(layer) * colourLayerBytes,
                               colourLayerBytes);
    }
    m_counts.maskLayers = maskLayers;
}

void KRMapRayScene::buildScenes()
{
    std::vector<KRRhiInstance> instances;
    if (m_terrainBottomLevel) instances.push_back({m_terrainBottomLevel.get(), glm::mat4(1.0f), 0, kTerrainMask});
    for (const Model& model : m_models) {
        for (const Transform& placement : model.source->getTransforms()) {
            instances.push_back({model.bottomLevel.get(), placement.getModelMatrix(), model.firstRecord, kModelMask});
        }
    }
    m_scene = m_device.createTopLevelAS(static_cast<unsigned>(instances.size()), "Ray scene");
    if (m_scene) m_device.cmd().buildTopLevel(*m_scene, instances.data(), static_cast<unsigned>(instances.size()));
    m_creatureScene = m_device.createTopLevelAS(kCreatureCapacity, "Ray scene: creatures");
    if (m_creatureScene) m_device.cmd().buildTopLevel(*m_creatureScene, nullptr, 0);
}

bool KRMapRayScene::softShadows()
{
    if (KRTimeOfDayBlend::g_continuous) return KRTimeOfDayBlend::g_position >= 0.5f;
    return KRGeometry::s_global_time_of_day != kNight;
}

void KRMapRayScene::bindTo(KRRhiShaderProgram& program)
{
    if (!m_scene || !m_cutoutRecords || !m_alphaMasks) return;
    program.bindAccelerationStructure("uScene", m_scene.get());
    program.bindStorageBuffer("RayCutouts", m_cutoutRecords.get());
    program.bindTexture("uRayAlphaMasks", m_alphaMasks.get());
    if (m_modelColours) program.bindTexture("uRayColours", m_modelColours.get());
    program.setBool("rayTracedShadows", true);
    if (m_creatureScene) {
        program.bindAccelerationStructure("uCreatures", m_creatureScene.get());
        program.setBool("rayCreatures", true);
    }
}
