#include "TerrainMapFixture.h"

#include "support/ScopedEnvironment.h"
#include "world/KRTerrainChunks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

using krtest::kTerrainSide;
using krtest::LegacyMapWriter;

constexpr int kChunksPerSide = kTerrainSide / 32;
constexpr std::uint16_t kRotatedQuad = 0x10;

template <typename Element>
std::vector<Element> elementsOf(const krtest::BufferRecord& buffer)
{
    std::vector<Element> elements(buffer.bytes.size() / sizeof(Element));
    std::memcpy(elements.data(), buffer.bytes.data(), elements.size() * sizeof(Element));
    return elements;
}

// The buffers of chunk n of the grid: vertices then indices, in build order.
const krtest::BufferRecord& chunkBuffer(const krtest::RecordingDevice& device, int chunk, bool indices)
{
    return *device.buffers.at(static_cast<std::size_t>(chunk * 2 + (indices ? 1 : 0)));
}

void setHeight(V2MapFile& map, int x, int z, std::uint8_t raw)
{
    map.setRawHeightAt(x + z * map.getWidth(), raw);
}

struct TerrainChunksTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
};

TEST_F(TerrainChunksTest, SlimChunksShareAGridOf33By33PointsWith16BitIndices)
{
    const auto map = fixture.loadFlat();
    KRTerrainChunks chunks(fixture.device, map, true);
    chunks.build();

    ASSERT_EQ(chunks.chunks().size(), static_cast<std::size_t>(kChunksPerSide * kChunksPerSide));
    for (const KRTerrainChunk& chunk : chunks.chunks()) {
        EXPECT_EQ(chunk.vertexCount, 1089u);
        EXPECT_EQ(chunk.indexCount, 6144u);
        EXPECT_EQ(chunk.indexFormat, KRRhiIndexFormat::UInt16);
        EXPECT_TRUE(chunk.slim);
    }
    EXPECT_EQ(fixture.device.buffersLabelled("Terrain slim chunk vertices"), kChunksPerSide * kChunksPerSide);
    EXPECT_EQ(fixture.device.buffersLabelled("Terrain slim chunk indices"), kChunksPerSide * kChunksPerSide);
    const auto& vertices = chunkBuffer(fixture.device, 0, false);
    EXPECT_EQ(vertices.desc.kind, KRRhiVertexData);
    EXPECT_EQ(vertices.bytes.size(), 1089u * sizeof(KRTerrainSlimVertex));
    EXPECT_EQ(chunkBuffer(fixture.device, 0, true).desc.kind, KRRhiIndexData);

    const KRTerrainChunk& second = chunks.chunks()[1];
    EXPECT_EQ(second.chunkX, 1);
    EXPECT_EQ(second.chunkZ, 0);
    EXPECT_EQ(second.boundsMin, glm::vec3(32 * 16 + 8, 0, 8));
    EXPECT_EQ(second.boundsMax, glm::vec3(64 * 16 + 8, 0, 32 * 16 + 8));
}

TEST_F(TerrainChunksTest, FatGeometrySwitchGivesFourVerticesATileAnd32BitIndices)
{
    krtest::ScopedEnvironment environment;
    environment.set("KR_TERRAIN_FAT_GEOMETRY", "");
    ASSERT_FALSE(KRTerrainChunks::slimGeometryRequested());
    const auto map = fixture.loadFlat();
    KRTerrainChunks chunks(fixture.device, map, KRTerrainChunks::slimGeometryRequested());
    chunks.build();

    for (const KRTerrainChunk& chunk : chunks.chunks()) {
        EXPECT_EQ(chunk.vertexCount, 32u * 32u * 4u);
        EXPECT_EQ(chunk.indexCount, 6144u);
        EXPECT_EQ(chunk.indexFormat, KRRhiIndexFormat::UInt32);
        EXPECT_FALSE(chunk.slim);
    }
    EXPECT_EQ(fixture.device.buffersLabelled("Terrain chunk vertices"), kChunksPerSide * kChunksPerSide);
    EXPECT_EQ(fixture.device.buffersLabelled("Terrain chunk indices"), kChunksPerSide * kChunksPerSide);
    environment.unset("KR_TERRAIN_FAT_GEOMETRY");
    EXPECT_TRUE(KRTerrainChunks::slimGeometryRequested());
}

TEST_F(TerrainChunksTest, LastColumnAndRowOfTheMapAreZeroWidthTiles)
{
    const auto map = fixture.loadFlat();
    KRTerrainChunks slim(fixture.device, map, true);
    slim.build();
    const int lastChunk = kChunksPerSide * kChunksPerSide - 1;
    const auto grid = elementsOf<KRTerrainSlimVertex>(chunkBuffer(fixture.device, lastChunk, false));
    // The chunk's 33rd column and row sit on the clamped last cell, on top of the 32nd.
    EXPECT_EQ(grid[32].position, grid[31].position);
    EXPECT_EQ(grid[32 * 33].position, grid[31 * 33].position);
    EXPECT_FLOAT_EQ(grid[32].position.x, 255 * 16 + 8);

    fixture.device.buffers.clear();
    KRTerrainChunks fat(fixture.device, map, false);
    fat.build();
    const auto tiles = elementsOf<KRTerrainVertex>(chunkBuffer(fixture.device, lastChunk, false));
    const KRTerrainVertex* lastTile = &tiles[tiles.size() - 4];   // tile (255, 255)
    for (int corner = 1; corner < 4; ++corner) {
        EXPECT_EQ(lastTile[corner].position, lastTile[0].position) << corner;
    }
}

struct TileCase {
    const char* name;
    std::uint16_t flags;
    glm::vec2 uvA, uvB, uvC, uvD;
    std::uint32_t fatIndices[6];   // relative to the tile's first vertex
    std::uint16_t slimIndices[6];  // of the tile at grid point (1, 1) of chunk 0: a = 34
};

void PrintTo(const TileCase& c, std::ostream* out)
{
    *out << c.name;
}

class TileCases : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileCases, DirectionPicksTheCornerTextureCoordinatesAndRotationTheDiagonal)
{
    const TileCase& c = GetParam();
    krtest::TerrainMapFixture fixture;
    const auto map = fixture.load(LegacyMapWriter(KRMapType::Small).texture(1, 1, 7, 9).flags(1, 1, c.flags));
    KRTerrainChunks fat(fixture.device, map, false);
    fat.build();
    const auto vertices = elementsOf<KRTerrainVertex>(chunkBuffer(fixture.device, 0, false));
    const auto indices = elementsOf<std::uint32_t>(chunkBuffer(fixture.device, 0, true));
    const std::size_t tile = 33;   // tile (1, 1) in rows of 32
    const glm::vec2 expectedUv[4] = {c.uvA, c.uvB, c.uvC, c.uvD};
    for (std::size_t corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(vertices[tile * 4 + corner].uv, expectedUv[corner]) << corner;
        EXPECT_EQ(vertices[tile * 4 + corner].textureIds[0], 7u);
        EXPECT_EQ(vertices[tile * 4 + corner].textureIds[1], 9u);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[tile * 6 + i], tile * 4 + c.fatIndices[i]) << i;
    }

    fixture.device.buffers.clear();
    KRTerrainChunks slim(fixture.device, map, true);
    slim.build();
    const auto slimIndices = elementsOf<std::uint16_t>(chunkBuffer(fixture.device, 0, true));
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(slimIndices[tile * 6 + i], c.slimIndices[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    KRTerrainChunks, TileCases,
    ::testing::Values(
        TileCase{"Direction0", 0, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 3, 1, 0, 2, 3}, {34, 68, 35, 34, 67, 68}},
        TileCase{"Direction1", 1, {0, 1}, {0, 0}, {1, 1}, {1, 0}, {0, 3, 1, 0, 2, 3}, {34, 68, 35, 34, 67, 68}},
        TileCase{"Direction2", 2, {1, 1}, {0, 1}, {1, 0}, {0, 0}, {0, 3, 1, 0, 2, 3}, {34, 68, 35, 34, 67, 68}},
        TileCase{"Direction3", 3, {1, 0}, {1, 1}, {0, 0}, {0, 1}, {0, 3, 1, 0, 2, 3}, {34, 68, 35, 34, 67, 68}},
        TileCase{"Rotated", kRotatedQuad, {0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2, 1, 1, 2, 3},
                 {34, 67, 35, 35, 67, 68}},
        TileCase{"RotatedDirection2", kRotatedQuad | 2, {1, 1}, {0, 1}, {1, 0}, {0, 0}, {0, 2, 1, 1, 2, 3},
                 {34, 67, 35, 35, 67, 68}}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainChunksTest, NormalsOfAPlaneAreItsNormalUpToTheLastColumn)
{
    const auto map = fixture.loadFlat();
    for (int z = 0; z < kTerrainSide; ++z) {
        for (int x = 0; x < kTerrainSide; ++x) {
            setHeight(*map, x, z, static_cast<std::uint8_t>(x));   // rises 4 units a tile along x
        }
    }
    KRTerrainChunks chunks(fixture.device, map, true);
    chunks.build();
    const glm::vec3 plane = glm::normalize(glm::vec3(-4.0f, 16.0f, 0.0f));
    const auto& normals = chunks.normalCache();
    ASSERT_EQ(normals.size(), static_cast<std::size_t>(kTerrainSide * kTerrainSide));
    for (const int x : {0, 1, 128, kTerrainSide - 2, kTerrainSide - 1}) {
        for (const int z : {0, 77, kTerrainSide - 1}) {
            const glm::vec3 normal = normals[static_cast<std::size_t>(x + z * kTerrainSide)];
            EXPECT_NEAR(normal.x, plane.x, 1e-5f) << x << "," << z;
            EXPECT_NEAR(normal.y, plane.y, 1e-5f) << x << "," << z;
            EXPECT_NEAR(normal.z, 0.0f, 1e-5f) << x << "," << z;
        }
    }
    chunks.releaseNormalCache();
    EXPECT_TRUE(chunks.normalCache().empty());
}

struct SlopeCase {
    const char* name;
    std::uint8_t cliffRaw;   // raw height east of column 29; 4 units a step
    float angle;             // of the tiles of column 29, degrees
    bool walkable;
};

void PrintTo(const SlopeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SlopeCases : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(SlopeCases, ChunkBuildWritesGroundLevelAndSlopeAndBlocksTilesSteeperThan35Degrees)
{
    const SlopeCase& c = GetParam();
    for (const bool slim : {true, false}) {
        krtest::TerrainMapFixture fixture;
        const auto map = fixture.load(LegacyMapWriter(KRMapType::Small).water(100, 100, 1));
        for (int z = 0; z < kTerrainSide; ++z) {
            for (int x = 30; x < kTerrainSide; ++x) {
                setHeight(*map, x, z, c.cliffRaw);
            }
        }
        KRTerrainChunks chunks(fixture.device, map, slim);
        chunks.build();
        const float cliff = 4.0f * c.cliffRaw;
        EXPECT_NEAR(map->getGroundAngleAt(29, 5), c.angle, 0.01f) << slim;
        EXPECT_FLOAT_EQ(map->getPlaceGroundHeight(29, 5), cliff / 2) << slim;
        EXPECT_FLOAT_EQ(map->getGroundAngleAt(28, 5), 0.0f) << slim;
        EXPECT_FLOAT_EQ(map->getGroundAngleAt(30, 5), 0.0f) << slim;
        EXPECT_FLOAT_EQ(map->getPlaceGroundHeight(30, 5), cliff) << slim;
        EXPECT_EQ(map->getWalkableFlagsAt({29, 5}), c.walkable ? 0 : 1) << slim;
        EXPECT_EQ(map->getWalkableFlagsAt({28, 5}), 0) << slim;
        EXPECT_EQ(map->getWalkableFlagsAt({100, 100}), 1) << "water blocks; slim " << slim;
    }
}

INSTANTIATE_TEST_SUITE_P(KRTerrainChunks, SlopeCases,
                         ::testing::Values(SlopeCase{"Flat", 0, 0.0f, true},
                                           SlopeCase{"Gentle", 2, 26.565f, true},
                                           SlopeCase{"JustTooSteep", 3, 36.870f, false},
                                           SlopeCase{"Steep", 4, 45.0f, false}),
                         [](const ::testing::TestParamInfo<SlopeCase>& info) { return std::string(info.param.name); });

TEST_F(TerrainChunksTest, GroundMeshIdsGrowAndAreNeverReused)
{
    const auto map = fixture.loadFlat();
    KRTerrainChunks chunks(fixture.device, map, true);
    int changes = 0;
    chunks.setGroundMeshesChanged([&] { ++changes; });
    const std::vector<KRTerrainVertex> vertices{{{1, 2, 3}}, {{-4, 5, 6}}, {{7, -8, 9}}};
    const std::vector<std::uint32_t> indices{0, 1, 2};

    EXPECT_EQ(chunks.addGroundMesh({}, indices), 0);
    EXPECT_EQ(chunks.addGroundMesh(vertices, {}), 0);
    EXPECT_TRUE(fixture.device.buffers.empty());
    EXPECT_EQ(changes, 0);

    EXPECT_EQ(chunks.addGroundMesh(vertices, indices), 1);
    EXPECT_EQ(chunks.addGroundMesh(vertices, indices), 2);
    chunks.removeGroundMesh(1);
    chunks.removeGroundMesh(99);
    EXPECT_EQ(chunks.addGroundMesh(vertices, indices), 3);
    EXPECT_EQ(changes, 4);   // three added, one removed

    ASSERT_EQ(chunks.groundMeshes().size(), 2u);
    const KRTerrainChunk& mesh = chunks.groundMeshes().at(3);
    EXPECT_EQ(mesh.chunkX, -1);
    EXPECT_EQ(mesh.vertexCount, 3u);
    EXPECT_EQ(mesh.indexCount, 3u);
    EXPECT_EQ(mesh.indexFormat, KRRhiIndexFormat::UInt32);
    EXPECT_FALSE(mesh.slim);
    EXPECT_EQ(mesh.boundsMin, glm::vec3(-4, -8, 3));
    EXPECT_EQ(mesh.boundsMax, glm::vec3(7, 5, 9));
    EXPECT_EQ(fixture.device.buffersLabelled("Ground mesh vertices"), 3);
    EXPECT_EQ(fixture.device.buffersLabelled("Ground mesh indices"), 3);
}

TEST(KRTerrainVertexLayouts, DescribeTheFortyAndTwentyFourByteVertices)
{
    const KRRhiVertexLayout& fat = terrainVertexLayout();
    EXPECT_EQ(fat.buffers[0].stride, 40);
    ASSERT_EQ(fat.attributeCount, 4);
    EXPECT_EQ(fat.attributes[2].offset, 24);
    EXPECT_EQ(fat.attributes[3].offset, 32);
    EXPECT_EQ(fat.attributes[3].format, KRRhiVertexFormat::UInt2);
    const KRRhiVertexLayout& slim = terrainSlimVertexLayout();
    EXPECT_EQ(slim.buffers[0].stride, 24);
    ASSERT_EQ(slim.attributeCount, 2);
    EXPECT_EQ(slim.attributes[1].offset, 12);
    EXPECT_EQ(&terrainVertexLayout(), &fat);
}

TEST_F(TerrainChunksTest, BuildLogsTheGridAndItsGeometrySizeAndLeavesTheOutputFormatAlone)
{
    const auto map = fixture.loadFlat();
    KRTerrainChunks chunks(fixture.device, map, true);
    const std::streamsize precision = std::cout.precision();
    const std::ios::fmtflags format = std::cout.flags();
    ::testing::internal::CaptureStdout();
    chunks.build();
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::cout.precision(), precision) << "later log lines keep their number format";
    EXPECT_EQ(std::cout.flags(), format);
    // 64 chunks of 33 x 33 points of 24 bytes and 6144 16-bit indices: 2.3 MiB.
    for (const char* line : {"[Chunked] Building terrain: 8x8 chunks (32x32 tiles each)\n",
                             "[Chunked] Precomputing terrain normals for 256x256 tiles\n",
                             "[Chunked] Built 64 terrain chunks; geometry 2.3 MiB (shared grid, 16-bit indices)\n",
                             "[Chunked] Generating AI walkability map\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
    }
}

} // namespace
