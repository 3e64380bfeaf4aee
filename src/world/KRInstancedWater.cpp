#include "world/KRInstancedWater.h"

#include "legacy/KRMapType.h"
#include "legacy/KRTerrainTextureSet.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRTerrainTextureUpload.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <iostream>

struct KRInstancedWater::BuildGrids {
    int width = 0, height = 0;
    float tile = 16.0f;
    std::vector<std::int16_t> entityOf;
    std::vector<std::uint8_t> waterFlag, textureId, danger;
    std::vector<std::uint8_t> mapR, mapG, mapB;
    std::vector<float> underwater;
    std::vector<std::uint8_t> fogTexels;
    std::vector<std::vector<std::uint32_t>> tileWords, offsetWords;   // per body
    int flagged = 0, ring = 0, quads = 0, sloped = 0;

    BuildGrids(int w, int h, float t, std::size_t bodies)
        : width(w), height(h), tile(t), entityOf(cells(), -1), waterFlag(cells(), 0), textureId(cells(), 0),
          danger(cells(), 0), mapR(cells(), 0), mapG(cells(), 0), mapB(cells(), 0), underwater(cells() * 3, 0.0f),
          fogTexels(cells() * 4, 0), tileWords(bodies), offsetWords(bodies)
    {
    }
    std::size_t cells() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    int index(int x, int z) const { return x + z * width; }
};

namespace {

constexpr int kLoggedTiles = 10;
constexpr int kFirstGameLevelLift = 48;   // a first-game cell without a level byte: lowest ground + 48
constexpr float kReflectionMargin = 1.0f;

std::uint32_t packTile(int x, int z, std::uint8_t textureId, std::uint8_t danger)
{
    return (static_cast<std::uint32_t>(x) & 0xFFFu) | (static_cast<std::uint32_t>(z) & 0xFFFu) << 12 |
           (static_cast<std::uint32_t>(textureId) & 0x7Fu) << 24 | (danger != 0 ? 1u : 0u) << 31;
}

constexpr float kFogFromTextureShare = 0.7f;
constexpr std::size_t kFogSampleTexels = 16384;

// The mean colour of the first texels of a terrain texture, or false when it holds too few.
bool textureMean(const V2MapRscFile& resources, int textureIndex, glm::vec3& mean)
{
    const auto& copies = resources.terrainTextures().rgbaCopies();
    if (textureIndex < 0 || static_cast<std::size_t>(textureIndex) >= copies.size()) return false;
    const std::vector<std::uint8_t>& rgba = copies[static_cast<std::size_t>(textureIndex)];
    if (rgba.size() < kFogSampleTexels * 4) return false;
    double sums[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < kFogSampleTexels; ++i) {
        for (int c = 0; c < 3; ++c) sums[c] += rgba[i * 4 + static_cast<std::size_t>(c)];
    }
    for (int c = 0; c < 3; ++c) mean[c] = static_cast<float>(sums[c] / double(kFogSampleTexels) / 255.0);
    return true;
}

int blocksAlong(int cells)
{
    return (cells + KRInstancedWater::blockTiles - 1) / KRInstancedWater::blockTiles;
}

} // namespace

KRInstancedWater::KRInstancedWater(KRRhiDevice& device) : m_device(device) {}

KRInstancedWater::~KRInstancedWater() = default;

void KRInstancedWater::cleanup()
{
    m_entities.clear();
    m_totalInstances = 0;
    m_quadVertices.reset();
    m_quadIndices.reset();
    m_waterMap.reset();
    m_underwaterFogColor.reset();
    m_shoreDistance.reset();
}

std::vector<float> KRInstancedWater::rebuild()
{
    if (!m_map || !m_resources) {
        return {};
    }
    return build(*m_map, m_resources);
}

bool KRInstancedWater::loadFlowMapTexture(const std::string& path)
{
    m_flowMapPath = path;
    m_flowMap.reset();
    int width = 0, height = 0, channels = 0;
    stbi_uc* grey = stbi_load(path.c_str(), &width, &height, &channels, 1);
    if (!grey) {
        std::cout << "[KRInstancedWater] Failed to load flow map: " << path << std::endl;
        return false;
    }
    KRTerrainTextureSpec spec{"Water flow map", KRRhiFormat::R8, width, height};
    spec.fullMipChain = true;
    spec.linear = true;
    spec.repeat = true;
    m_flowMap = KRTerrainTextureUpload::create(m_device, spec, grey, static_cast<std::size_t>(width) * height);
    stbi_image_free(grey);
    std::cout << "[KRInstancedWater] Loaded flow map: " << path << " (" << width << "x" << height << ")" << std::endl;
    return true;
}

void KRInstancedWater::appendEntity(const KRWaterEntity& record, int index, bool logFogFromTexture)
{
    WaterEntity entity;
    entity.textureIndex = record.textureIndex;
    entity.rawLevel = record.level;
    entity.level = m_map->getHeightmapScale() * static_cast<float>(record.level);
    entity.transparency = record.transparency;
    entity.minSurfaceOpacity = m_map->isV1() ? 0.55f : 0.0f;
    const auto channel = [&](int shift) { return static_cast<float>((record.fogColor >> shift) & 0xFF) / 255.0f; };
    entity.fogColor = glm::vec3(channel(0), channel(8), channel(16));
    glm::vec3 mean(0.0f);
    // A body without a fog colour takes a darkened mean of its texture.
    if (entity.fogColor.r + entity.fogColor.g + entity.fogColor.b <= 0.01f && m_resources &&
        textureMean(*m_resources, record.textureIndex, mean)) {
        entity.fogColor = kFogFromTextureShare * mean;
        if (logFogFromTexture) {
            std::cout << "[KRInstancedWater] Entity " << index << ": fogRGB unset, computed avg color from texture "
                      << record.textureIndex << " = (" << entity.fogColor.r << ", " << entity.fogColor.g << ", "
                      << entity.fogColor.b << ")" << std::endl;
        }
    }
    m_entities.push_back(std::move(entity));
}

std::vector<float> KRInstancedWater::build(const V2MapFile& map, V2MapRscFile* resources)
{
    cleanup();
    m_map = &map;
    m_resources = resources;
    if (resources) {
        for (int j = 0; j < resources->getWaterCount(); ++j) appendEntity(resources->getWater(j), j, true);
    }
    createQuad();
    BuildGrids grids(map.getWidth(), map.getHeight(), map.getTileLength(), m_entities.size());
    classifyWaterVertices(grids);
    m_bodyOfCell = grids.entityOf;
    spreadRing(grids);
    buildQuads(grids);
    buildReflectionBlocks(grids);
    createEntityBuffers(grids);
    createTextures(grids);
    buildShoreDistances(grids);
    std::cout << "[KRInstancedWater] Built: " << grids.quads << " water quads, " << m_totalInstances
              << " total instances across " << m_entities.size() << " entities" << std::endl;
    return std::move(grids.underwater);
}

// Cells that hold water by the map's own flag, and on a first-game map the dry cells painted with
// a water texture beside such a cell, each with its body, water texture and danger.
void KRInstancedWater::classifyWaterVertices(BuildGrids& grids)
{
    for (int z = 0; z < grids.height; ++z) {
        for (int x = 0; x < grids.width; ++x) {
            const int i = grids.index(x, z);
            int body = -1;
            if (m_map->hasWaterAt(i)) {
                body = bodyOfWaterVertex(x, z, false);
            } else if (m_map->isV1()) {
                body = promotedBody(x, z);
            }
            body = body < 0 ? -1 : ensureEntity(body);
            if (body >= 0) recordWaterVertex(grids, x, z, body);
        }
    }
}

// The body of a water cell: on a first-game map the resource record of its level and water texture
// (registered when new; a cell of its own falls back to the first body, a promoted one stays dry),
// else the cell's body index, the first body for an index the resource file lacks.
int KRInstancedWater::bodyOfWaterVertex(int x, int z, bool promoted)
{
    if (!m_resources) return -1;
    const int source = x + z * m_map->getWidth();
    if (!m_map->isV1()) {
        const int count = m_resources->getWaterCount();
        if (count == 0) return -1;
        const int body = m_map->getWaterAt(source);
        return body < 0 || body >= count ? 0 : body;
    }
    const int texture = m_map->getWaterTextureIDAt(source, 0);
    int level = m_map->getV1WaterLevelAt(source);
    if (level < 1) level = static_cast<int>(m_map->getLowestHeight(x, z, true)) + kFirstGameLevelLift;
    const KRWaterEntity record{texture == 255 ? 0 : texture, level, 1.0f, 0};
    int body = m_resources->findMatchingWater(record);
    if (body < 0) {
        m_resources->registerDynamicWater(record);
        body = m_resources->findMatchingWater(record);
    }
    return body < 0 && !promoted ? 0 : body;
}

// A dry first-game cell whose textures are a water body's joins the body of its first wet neighbour.
int KRInstancedWater::promotedBody(int x, int z)
{
    if (!m_resources) return -1;
    const int i = x + z * m_map->getWidth();
    const auto raw = [](int id) { return id == 255 ? 0 : id; };
    const int a = raw(m_map->getTextureIDAt(i)), b = raw(m_map->getSecondaryTextureIDAt(i));
    bool waterTexture = false;
    for (int j = 0; j < m_resources->getWaterCount() && !waterTexture; ++j) {
        const int texture = m_resources->getWater(j).textureIndex;
        waterTexture = texture == a || texture == b;
    }
    if (!waterTexture) return -1;
    static constexpr int neighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& offset : neighbours) {
        const int nx = x + offset[0], nz = z + offset[1];
        if (nx < 0 || nz < 0 || nx >= m_map->getWidth() || nz >= m_map->getHeight()) continue;
        if (m_map->hasWaterAt(nx + nz * m_map->getWidth())) return bodyOfWaterVertex(nx, nz, true);
    }
    return -1;
}

// Bodies registered during the scan get their entity here; an index beyond every record takes the
// first body, or none when there are no bodies.
int KRInstancedWater::ensureEntity(int body)
{
    while (body >= static_cast<int>(m_entities.size()) &&
           static_cast<int>(m_entities.size()) < m_resources->getWaterCount()) {
        const int next = static_cast<int>(m_entities.size());
        appendEntity(m_resources->getWater(next), next, false);
    }
    if (body < static_cast<int>(m_entities.size())) return body;
    return m_entities.empty() ? -1 : 0;
}

void KRInstancedWater::recordWaterVertex(BuildGrids& grids, int x, int z, int body)
{
    const int i = grids.index(x, z);
    const int bodyTexture = m_resources->getWater(body).textureIndex;
    grids.entityOf[i] = static_cast<std::int16_t>(body);
    grids.waterFlag[i] = 1;
    grids.textureId[i] = static_cast<std::uint8_t>(m_map->getWaterTextureIDAt(i, bodyTexture) & 0xFF);
    grids.danger[i] = m_map->hasDangerTileAt(m_resources, glm::ivec2(x, z)) ? 1 : 0;
    if (grids.flagged < kLoggedTiles) {
        const bool firstGame = m_map->isV1();
        std::cout << "[KRInstancedWater] Tile (" << x << "," << z << ") entityIdx=" << body
                  << " tileTexId=" << int(grids.textureId[i])
                  << " rawTexA=" << (firstGame ? m_map->getTextureIDAt(i) : -1)
                  << " rawTexB=" << (firstGame ? m_map->getSecondaryTextureIDAt(i) : -1)
                  << " danger=" << int(grids.danger[i]) << std::endl;
    }
    ++grids.flagged;
}

// Dry cells next to water take the body of their last wet neighbour, so the surface reaches the shore.
void KRInstancedWater::spreadRing(BuildGrids& grids)
{
    static constexpr int offsets[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int z = 1; z <= grids.height - 2; ++z) {
        for (int x = 1; x <= grids.width - 2; ++x) {
            const int i = grids.index(x, z);
            if (grids.waterFlag[i] != 0) {
                continue;
            }
            for (const auto& offset : offsets) {
                const int n = grids.index(x + offset[0], z + offset[1]);
                if (grids.waterFlag[n] == 1) {
                    grids.entityOf[i] = grids.entityOf[n];
                    grids.textureId[i] = grids.textureId[n];
                    grids.danger[i] = grids.danger[n];
                }
            }
            grids.ring += grids.entityOf[i] >= 0 ? 1 : 0;
        }
    }
}

void KRInstancedWater::buildQuads(BuildGrids& grids)
{
    const bool firstGame = m_map->isV1();
    grids.tileWords.resize(m_entities.size());   // bodies registered during the scan
    grids.offsetWords.resize(m_entities.size());
    for (int z = 0; z < grids.height; ++z) {
        for (int x = 0; x < grids.width; ++x) {
            const int x1 = std::min(x + 1, grids.width - 1), z1 = std::min(z + 1, grids.height - 1);
            const int corners[4] = {grids.index(x, z), grids.index(x1, z), grids.index(x, z1), grids.index(x1, z1)};
            if (std::any_of(std::begin(corners), std::end(corners), [&](int c) { return grids.entityOf[c] < 0; })) {
                continue;
            }
            int chosen = corners[0];
            for (int c : corners) {
                if (m_entities[grids.entityOf[c]].level < m_entities[grids.entityOf[chosen]].level) chosen = c;
            }
            const WaterEntity& body = m_entities[grids.entityOf[chosen]];
            std::uint32_t offsets = 0;
            bool sloped = false;
            for (int k = 0; k < 4; ++k) {
                float h = m_entities[grids.entityOf[corners[k]]].level;
                if (firstGame && grids.waterFlag[corners[k]] == 0) h = std::min(h, m_map->getHeightAt(corners[k]));
                const long rounded = std::lround(h - body.level);
                sloped = sloped || rounded != 0;
                const auto clamped = static_cast<std::int8_t>(std::clamp<long>(rounded, -127, 127));
                offsets |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(clamped)) << (8 * k);
            }
            const int q = grids.entityOf[chosen];
            grids.tileWords[q].push_back(packTile(x, z, grids.textureId[chosen], grids.danger[chosen]));
            grids.offsetWords[q].push_back(offsets);
            const int i = corners[0];
            grids.mapR[i] = static_cast<std::uint8_t>(q + 1);
            grids.mapG[i] = grids.danger[chosen];
            grids.mapB[i] = grids.textureId[chosen];
            grids.underwater[static_cast<std::size_t>(i) * 3] = body.level;
            for (int c = 0; c < 3; ++c) {
                grids.fogTexels[static_cast<std::size_t>(i) * 4 + c] = static_cast<std::uint8_t>(body.fogColor[c] * 255.0f);
            }
            grids.fogTexels[static_cast<std::size_t>(i) * 4 + 3] = 255;
            ++grids.quads;
            grids.sloped += sloped ? 1 : 0;
        }
    }
    std::cout << "[KRInstancedWater] Water vertices: " << grids.flagged << " flagged + " << grids.ring << " ring; "
              << grids.quads << " quad(s)";
    if (grids.sloped > 0) std::cout << "; " << grids.sloped << " sloped at a corner";
    std::cout << std::endl;
}

// One box a used 32 x 32 block, over the quads it holds, for the water-in-view test.
void KRInstancedWater::buildReflectionBlocks(const BuildGrids& grids)
{
    struct Extent {
        bool used = false;
        int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
        float low = 0.0f, high = 0.0f;
    };
    const int n = blocksAlong(grids.width);
    std::vector<Extent> extents(static_cast<std::size_t>(n) * n);
    for (std::size_t body = 0; body < grids.tileWords.size(); ++body) {
        const float level = m_entities[body].level;
        for (std::uint32_t word : grids.tileWords[body]) {
            const int x = static_cast<int>(word & 0xFFFu), z = static_cast<int>((word >> 12) & 0xFFFu);
            Extent& e = extents[static_cast<std::size_t>(z / blockTiles) * n + x / blockTiles];
            if (!e.used) e = {true, x, x, z, z, level, level};
            e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x), e.z0 = std::min(e.z0, z), e.z1 = std::max(e.z1, z);
            e.low = std::min(e.low, level), e.high = std::max(e.high, level);
        }
    }
    m_reflectionBlocks.clear();
    const float t = grids.tile;
    for (const Extent& e : extents) {
        if (!e.used) continue;
        const float minX = e.x0 == 0 ? 0.0f : t * (e.x0 + 0.5f), minZ = e.z0 == 0 ? 0.0f : t * (e.z0 + 0.5f);
        m_reflectionBlocks.push_back({{minX, e.low - kReflectionMargin, minZ},
                                      {std::min(t * (e.x1 + 1.5f), t * grids.width), e.high + kReflectionMargin,
                                       std::min(t * (e.z1 + 1.5f), t * grids.height)}});
    }
    std::cout << "[KRInstancedWater] Built " << m_reflectionBlocks.size() << " water block(s) for reflection culling\n";
}

void KRInstancedWater::createEntityBuffers(const BuildGrids& grids)
{
    const int columns = blocksAlong(grids.width), rows = blocksAlong(grids.height);
    const float t = grids.tile;
    for (std::size_t j = 0; j < m_entities.size(); ++j) {
        WaterEntity& body = m_entities[j];
        const std::vector<std::uint32_t>& tiles = grids.tileWords[j];
        body.instanceCount = static_cast<std::int32_t>(tiles.size());
        m_totalInstances += body.instanceCount;
        std::vector<std::vector<std::uint32_t>> perBlock(static_cast<std::size_t>(columns) * rows);
        for (std::size_t k = 0; k < tiles.size(); ++k) {
            const int x = static_cast<int>(tiles[k] & 0xFFFu), z = static_cast<int>((tiles[k] >> 12) & 0xFFFu);
            auto& block = perBlock[static_cast<std::size_t>(z / blockTiles) * columns + x / blockTiles];
            block.push_back(tiles[k]);
            block.push_back(grids.offsetWords[j][k]);
        }
        if (!tiles.empty()) {
            std::vector<std::uint32_t> all;
            for (std::size_t k = 0; k < tiles.size(); ++k) all.insert(all.end(), {tiles[k], grids.offsetWords[j][k]});
            body.instanceBuffer = m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, all.size() * 4}, all.data(),
                                                        "Water instances");
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                const auto& words = perBlock[static_cast<std::size_t>(row) * columns + column];
                if (words.empty()) continue;
                InstanceBlock block;
                block.buffer = m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, words.size() * 4}, words.data(),
                                                     "Water instances (block)");
                block.count = static_cast<std::uint32_t>(words.size() / 2);
                block.boundsMin = {t * blockTiles * column, body.level - blockHeightMargin, t * blockTiles * row};
                block.boundsMax = {t * (blockTiles * column + 33), body.level + blockHeightMargin,
                                   t * (blockTiles * row + 33)};
                body.blocks.push_back(std::move(block));
            }
        }
        std::cout << "[KRInstancedWater] Entity " << j << ": height=" << body.level << " tex=" << body.textureIndex
                  << " fogColor=(" << body.fogColor.r << "," << body.fogColor.g << "," << body.fogColor.b << ")"
                  << " instances=" << body.instanceCount << std::endl;
    }
}

void KRInstancedWater::createQuad()
{
    static constexpr float vertices[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    static constexpr std::uint32_t indices[6] = {0, 3, 1, 0, 2, 3};
    m_quadVertices = m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, sizeof(vertices)}, vertices,
                                           "Water quad vertices");
    m_quadIndices = m_device.createBuffer({KRRhiIndexData, KRRhiBufferStatic, sizeof(indices)}, indices,
                                          "Water quad indices");
}

void KRInstancedWater::createTextures(const BuildGrids& grids)
{
    std::vector<std::uint8_t> texels(grids.cells() * 4, 0);
    for (std::size_t i = 0; i < grids.cells(); ++i) {
        texels[i * 4] = grids.mapR[i], texels[i * 4 + 1] = grids.mapG[i], texels[i * 4 + 2] = grids.mapB[i];
    }
    const KRTerrainTextureSpec mapSpec{"Water map", KRRhiFormat::RGBA8UI, grids.width, grids.height};
    m_waterMap = KRTerrainTextureUpload::create(m_device, mapSpec, texels.data(), texels.size());
    std::cout << "[KRInstancedWater] Created water map texture (" << grids.width << "x" << grids.height << ")"
              << std::endl;
    const KRTerrainTextureSpec fogSpec{"Underwater fog colour", KRRhiFormat::RGBA8, grids.width, grids.height};
    m_underwaterFogColor = KRTerrainTextureUpload::create(m_device, fogSpec, grids.fogTexels.data(), grids.fogTexels.size());
}

// Shore distances and wave weights per vertex, after the quads; the weights go into the underwater state.
void KRInstancedWater::buildShoreDistances(BuildGrids& grids)
{
    m_waves.build(grids.mapR, grids.underwater, grids.width, grids.height, grids.tile, oceanBorders());
    KRTerrainTextureSpec spec{"Shore distance", KRRhiFormat::R8, grids.width, grids.height};
    spec.linear = true;
    const std::vector<std::uint8_t>& distances = m_waves.shoreDistances();
    m_shoreDistance = KRTerrainTextureUpload::create(m_device, spec, distances.data(), distances.size());
    std::cout << "[KRInstancedWater] Created shore distance texture" << std::endl;
}
