// The terrain renderer after edits: dirty chunks rebuilt from the overlay's heights, the
// heightmap refreshed from the modified heights after a stroke and after an undo, the surface
// lookup maps re-uploaded after texture paint and rotation, and the normal cache released and
// recomputed on demand.
#include "TerrainMapFixture.h"

#include "world/KRTerrainModificationSystem.h"
#include "world/KRTerrainVertex.h"
#include "world/TerrainRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using krtest::LegacyMapWriter;
using DirtySet = std::set<std::pair<int, int>>;

constexpr float kGround = 10 * 4.0f;   // the fixture's flat ground: 10 units, 4 world units each

struct RendererEditingTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
    std::shared_ptr<V2MapFile> map = fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(10));
    KRTerrainModificationSystem overlay;
    std::unique_ptr<TerrainRenderer> terrain;

    void SetUp() override
    {
        KRTerrainRendererOptions options;
        options.basePath = fixture.folder.path().string();
        testing::internal::CaptureStdout();
        terrain = std::make_unique<TerrainRenderer>(fixture.device, map, fixture.resources, options);
        overlay.bind(map, terrain->chunks().chunkSize());
        terrain->bindModificationSystem(&overlay);
        testing::internal::GetCapturedStdout();
    }
    std::string rebuildQuietly(const DirtySet& dirty)
    {
        testing::internal::CaptureStdout();
        terrain->rebuildChunks(dirty);
        return testing::internal::GetCapturedStdout();
    }
    const krtest::TextureWrite& lastWrite(const char* label) const
    {
        const auto record = fixture.device.last(label);
        EXPECT_FALSE(record->writes.empty()) << label;
        return record->writes.back();
    }
    // The height the last heightmap region upload gave cell (x, z).
    float uploadedHeight(int x, int z) const
    {
        const krtest::TextureWrite& write = lastWrite("Terrain heightmap");
        return write.floats().at(static_cast<std::size_t>((x - write.x) + (z - write.y) * write.width));
    }
    int uploadedByte(const char* label, int x, int z, int size, int channel) const
    {
        const krtest::TextureWrite& write = lastWrite(label);
        return write.bytes.at(static_cast<std::size_t>(((x - write.x) + (z - write.y) * write.width) * size + channel));
    }
};

TEST_F(RendererEditingTest, ADirtySetRefreshesItsBoundingRectangleOnceAndCountsEveryPair)
{
    const std::string log = rebuildQuietly({{-1, 0}, {0, 0}, {2, 1}});
    EXPECT_NE(log.find("[TerrainRenderer] Rebuilt 3 chunks\n"), std::string::npos) << log;
    const krtest::TextureWrite& heights = lastWrite("Terrain heightmap");
    EXPECT_EQ(std::tie(heights.x, heights.y, heights.width, heights.height), std::make_tuple(0, 0, 96, 64));
    EXPECT_EQ(fixture.device.last("Terrain heightmap")->writes.size(), 2u)
        << "the upload at start-up, then one rectangle for the whole set";
    EXPECT_TRUE(rebuildQuietly({}).empty()) << "an empty set does nothing";
}

TEST_F(RendererEditingTest, StrokeAndUndoBothReachTheHeightmapAndTheChunkGeometry)
{
    testing::internal::CaptureStdout();
    overlay.pushUndoState();
    overlay.applyBrush(41 * 16, 41 * 16, 16, 40, false, KRTerrainModificationSystem::BrushShape::Circle);
    terrain->rebuildChunks(overlay.consumeDirtyChunks());
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(terrain->getModifiedHeightAt(40, 40), 20 * 4.0f);
    EXPECT_FLOAT_EQ(terrain->getModifiedHeightAt(45, 40), kGround);
    EXPECT_FLOAT_EQ(uploadedHeight(40, 40), 20 * 4.0f) << "the overlay's height, not the map's";
    EXPECT_FLOAT_EQ(uploadedHeight(45, 40), kGround);
    EXPECT_EQ(map->getRawHeightAt(40 + 40 * 256), 10) << "a stroke leaves the map data alone";

    // The slim chunk (1, 1) holds point (40, 40) at local (8, 8) of its 33 x 33 grid.
    const auto chunkHeight = [&] {
        const KRTerrainChunk& chunk = terrain->chunks().chunks().at(1 + 1 * 8);
        for (const auto& buffer : fixture.device.buffers) {
            if (buffer->buffer != chunk.vertexBuffer.get()) continue;
            KRTerrainSlimVertex vertex;
            std::memcpy(&vertex, buffer->bytes.data() + (8 + 8 * 33) * sizeof vertex, sizeof vertex);
            return vertex.position.y;
        }
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(chunkHeight(), 20 * 4.0f);

    testing::internal::CaptureStdout();
    ASSERT_TRUE(overlay.undo());
    for (const auto& [chunkX, chunkZ] : overlay.consumeDirtyChunks()) terrain->rebuildChunk(chunkX, chunkZ);
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(uploadedHeight(40, 40), kGround) << "the undone stroke leaves the heightmap too";
    EXPECT_FLOAT_EQ(chunkHeight(), kGround);
}

TEST_F(RendererEditingTest, TexturePaintAndRotationReachTheSurfaceLookupMaps)
{
    const int cell = 70 + 20 * 256;
    map->setTextureIDAt(cell, 0x0102);
    map->setSecondaryTextureIDAt(cell, 0x0304);
    map->setTextureDirectionAt(cell, 3);
    overlay.modifyTexture(70, 20, 0x0102, 0x0304, 3);
    rebuildQuietly(overlay.consumeDirtyChunks());
    EXPECT_EQ(uploadedByte("Terrain rotation map", 70, 20, 1, 0), 3);
    EXPECT_EQ(uploadedByte("Terrain secondary index map", 70, 20, 2, 0), 0x04);
    EXPECT_EQ(uploadedByte("Terrain secondary index map", 70, 20, 2, 1), 0x03);
    EXPECT_EQ(uploadedByte("Terrain texture index map", 70, 20, 4, 0), 0x02);
    EXPECT_EQ(uploadedByte("Terrain texture index map", 70, 20, 4, 1), 0x01);
    EXPECT_EQ(uploadedByte("Terrain texture index map", 70, 20, 4, 2), 3);
    const krtest::TextureWrite& index = lastWrite("Terrain texture index map");
    EXPECT_EQ(std::tie(index.x, index.y), std::make_tuple(63, 0)) << "one cell west and north for the edge bits";

    map->setTextureDirectionAt(cell, 0);
    testing::internal::CaptureStdout();
    terrain->rebuildChunk(2, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(uploadedByte("Terrain rotation map", 70, 20, 1, 0), 0) << "a single chunk rebuild re-uploads too";
}

TEST_F(RendererEditingTest, TheNormalCacheIsReleasedOnceAndRecomputedByTheFirstRebuild)
{
    testing::internal::CaptureStdout();
    terrain->releaseNormalCache();
    terrain->releaseNormalCache();
    const std::string released = testing::internal::GetCapturedStdout();
    EXPECT_EQ(released, "[Terrain] Released normal cache (0 MiB); it will be recomputed on demand if the terrain is "
                        "edited\n");
    const std::string first = rebuildQuietly({{0, 0}});
    const std::string second = rebuildQuietly({{0, 0}});
    const std::string recompute = "[Terrain] Normal cache was released; recomputing for terrain edit\n";
    EXPECT_NE(first.find(recompute), std::string::npos);
    EXPECT_EQ(second.find(recompute), std::string::npos);
    EXPECT_EQ(terrain->chunks().normalCache().size(), 256u * 256u);
}

TEST_F(RendererEditingTest, RebuiltChunksOnTheLastColumnReachOneTileFurther)
{
    for (const bool slim : {true, false}) {
        SCOPED_TRACE(slim ? "shared grid" : "per-tile");
        KRTerrainChunks chunks(fixture.device, map, slim);
        testing::internal::CaptureStdout();
        chunks.build();
        const float builtEdge = chunks.chunks().at(7).boundsMax.x;
        chunks.rebuildChunk(7, 0);
        chunks.rebuildChunk(9, 0);   // outside the grid: ignored
        testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(builtEdge, 255 * 16 + 8.0f) << "zero-width tiles on the last column at start-up";
        EXPECT_FLOAT_EQ(chunks.chunks().at(7).boundsMax.x, 256 * 16 + 8.0f);
        EXPECT_FLOAT_EQ(chunks.chunks().at(7).boundsMax.y, kGround) << "at the height of the last column";
        EXPECT_FLOAT_EQ(chunks.chunks().at(6).boundsMax.x, 224 * 16 + 8.0f) << "inner chunks are unchanged";
    }
}

TEST_F(RendererEditingTest, ModifiedHeightsComeFromTheOverlayOnlyWhereItChangedTheCell)
{
    overlay.setHeight(3, 3, 30);
    overlay.setHeight(4, 3, 10);   // the same as the map: not a change
    EXPECT_FLOAT_EQ(terrain->getModifiedHeightAt(3, 3), 120.0f);
    EXPECT_FLOAT_EQ(terrain->getModifiedHeightAt(4, 3), kGround);
    terrain->bindModificationSystem(nullptr);
    EXPECT_FLOAT_EQ(terrain->getModifiedHeightAt(3, 3), kGround);
}

} // namespace
