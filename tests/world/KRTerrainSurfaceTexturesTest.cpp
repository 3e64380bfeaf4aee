// The per-cell lookup textures of the terrain shader: rotation codes, secondary texture ids, the
// detail noise, the material slot table and the texture index map with its hard edges.
#include "TerrainMapFixture.h"

#include "world/KRTerrainEdgeBlending.h"
#include "world/KRTerrainTexelMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

using krtest::kTerrainSide;
using krtest::LegacyMapWriter;

constexpr std::uint16_t kRotatedQuadFlag = 0x10;

int cell(int x, int y)
{
    return x + y * kTerrainSide;
}

struct SurfaceTexturesTest : ::testing::Test {
    krtest::TerrainMapFixture fixture;
};

TEST_F(SurfaceTexturesTest, RotationMapHoldsDirectionPlusFourOnRotatedQuads)
{
    LegacyMapWriter writer(KRMapType::Small);
    for (int code = 0; code < 8; ++code) {
        writer.flags(code, 0, static_cast<std::uint16_t>((code & 3) | (code >= 4 ? kRotatedQuadFlag : 0)));
    }
    const auto map = fixture.load(writer);
    const KRTerrainRotationMap rotation = KRTerrainTexelMaps::rotationMap(*map);

    ASSERT_EQ(rotation.texels.size(), static_cast<std::size_t>(kTerrainSide * kTerrainSide));
    for (int code = 0; code < 8; ++code) {
        EXPECT_EQ(rotation.texels[static_cast<std::size_t>(cell(code, 0))], code);
        EXPECT_EQ(rotation.codeCounts[static_cast<std::size_t>(code)], code == 0 ? kTerrainSide * kTerrainSide - 7 : 1);
    }
}

TEST_F(SurfaceTexturesTest, SecondaryIndexMapSplitsTheIdIntoLowAndHighByte)
{
    const auto map = fixture.load(LegacyMapWriter(KRMapType::Small).texture(3, 2, 7, 0x1234).texture(4, 2, 7, 255));
    const std::vector<std::uint8_t> texels = KRTerrainTexelMaps::secondaryIndexMap(*map);

    ASSERT_EQ(texels.size(), static_cast<std::size_t>(kTerrainSide * kTerrainSide * 2));
    const auto at = [&](int x, int y, int channel) { return texels[static_cast<std::size_t>(cell(x, y) * 2 + channel)]; };
    EXPECT_EQ(at(3, 2, 0), 0x34);
    EXPECT_EQ(at(3, 2, 1), 0x12);
    EXPECT_EQ(at(4, 2, 0), 255);
    EXPECT_EQ(at(4, 2, 1), 0);
}

TEST(TerrainDetailNoise, RepeatsWithoutASeamAndKeepsItsPattern)
{
    const std::vector<std::uint8_t> noise = KRTerrainTexelMaps::detailNoise();
    constexpr int side = KRTerrainTexelMaps::detailNoiseSide;
    ASSERT_EQ(noise.size(), static_cast<std::size_t>(side * side));
    const auto at = [&](int x, int y) { return static_cast<int>(noise[static_cast<std::size_t>(x + y * side)]); };

    // The wrap seams differ no more than the largest step between neighbours inside the texture.
    int interior = 0, wrap = 0;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j + 1 < side; ++j) {
            interior = std::max({interior, std::abs(at(j + 1, i) - at(j, i)), std::abs(at(i, j + 1) - at(i, j))});
        }
        wrap = std::max({wrap, std::abs(at(0, i) - at(side - 1, i)), std::abs(at(i, 0) - at(i, side - 1))});
    }
    EXPECT_LE(wrap, interior);
    EXPECT_GT(interior, 0);

    // Texels worked out by hand from the lattice hash and the two octaves.
    EXPECT_EQ(at(0, 0), 115);
    EXPECT_EQ(at(5, 9), 100);
    EXPECT_EQ(at(100, 37), 103);
    EXPECT_EQ(at(255, 255), 117);
    const std::uint64_t checksum = std::accumulate(noise.begin(), noise.end(), std::uint64_t{0},
                                                   [](std::uint64_t sum, std::uint8_t v) { return sum * 31 + v; });
    EXPECT_EQ(checksum, 1703452626589149148u) << "golden checksum of the detail noise";
}

TEST(TerrainSurfaceMaterialSlots, PacksTheFirst256SlotsFourToAWordAnd255ForNone)
{
    std::vector<int> slots(300, 9);
    slots[0] = 3;
    slots[1] = 255;
    slots[2] = -1;
    slots[3] = 254;
    const auto words = KRTerrainTexelMaps::surfaceMaterialSlots(slots);

    EXPECT_EQ(words[0], 0xFEFFFF03u);   // slot 3, none, none, 254: little-endian bytes
    EXPECT_EQ(words[1], 0x09090909u);
    EXPECT_EQ(words[63], 0x09090909u);  // slots past 255 are not read

    const auto empty = KRTerrainTexelMaps::surfaceMaterialSlots({});
    EXPECT_TRUE(std::all_of(empty.begin(), empty.end(), [](std::uint32_t w) { return w == 0xFFFFFFFFu; }));
}

// ---- texture index map ----

// The west half of the map (x <= 10) in one texture, the rest in another, optionally with a
// ridge of full height along column 11; the only edges between different textures are the
// column boundary 10 | 11, one per row.
struct IndexMapCase {
    const char* name;
    float creaseAngle;
    KRSplatRules rules;
    bool ridge;
    int westTexture, eastTexture;
    int eastBit;           // east bit of every cell of column 10
    int creases, exempts;  // per row
};

TEST_F(SurfaceTexturesTest, HardEdgesFollowCreasesAndSplatRules)
{
    const IndexMapCase cases[] = {
        {"same texture on a ridge", 50.0f, {}, true, 4, 4, 0, 0, 0},
        {"flat, different, no rules", 50.0f, {}, false, 3, 5, 0, 0, 0},
        {"rule listed one way, 3 then 5", 50.0f, {{3, {5}}}, false, 3, 5, 1, 0, 1},
        {"rule listed one way, 5 then 3", 50.0f, {{3, {5}}}, false, 5, 3, 1, 0, 1},
        {"ridge over the crease angle", 50.0f, {{3, {5}}}, true, 3, 5, 1, 1, 0},
        {"crease angle 0: only rules", 0.0f, {}, true, 3, 5, 0, 0, 0},
        {"crease angle 0 with a rule", 0.0f, {{5, {3}}}, true, 3, 5, 1, 0, 1},
        {"crease angle 200 finds no crease", 200.0f, {}, true, 3, 5, 0, 0, 0},
    };
    const auto map = fixture.loadFlat();
    for (const IndexMapCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int y = 0; y < kTerrainSide; ++y) {
            for (int x = 0; x < kTerrainSide; ++x) {
                map->setTextureIDAt(cell(x, y), x <= 10 ? c.westTexture : c.eastTexture);
                map->setRawHeightAt(cell(x, y), c.ridge && x == 11 ? 255 : 0);
            }
        }
        KRTerrainEdgeBlending edges;
        edges.setSplatRules(c.creaseAngle, c.rules);
        const KRTerrainIndexMap indexMap = edges.indexMap(*map);
        for (int y : {0, 17, kTerrainSide - 1}) {
            const std::uint8_t* texel = &indexMap.texels[static_cast<std::size_t>(cell(10, y) * 4)];
            EXPECT_EQ(texel[0], c.westTexture);
            EXPECT_EQ(texel[3], c.eastBit) << "row " << y;
        }
        EXPECT_EQ(indexMap.creaseEdges, c.creases * kTerrainSide);
        EXPECT_EQ(indexMap.exemptEdges, c.exempts * kTerrainSide);
    }
}

std::uint8_t maskOf(const KRTerrainIndexMap& map, int x, int y)
{
    return map.texels[static_cast<std::size_t>(cell(x, y) * 4 + 3)];
}

TEST_F(SurfaceTexturesTest, IndexMapCarriesIdDirectionAndRotationAndNoEdgeBeyondTheMap)
{
    const int last = kTerrainSide - 1;
    LegacyMapWriter writer(KRMapType::Small);
    writer.texture(last, 5, 0x0102, 0).flags(last, 5, static_cast<std::uint16_t>(3 | kRotatedQuadFlag));
    writer.texture(5, last, 9, 0);
    const auto map = fixture.load(writer);
    KRTerrainEdgeBlending edges;
    edges.setSplatRules(50.0f, {{1, {0x0102, 9}}});
    const KRTerrainIndexMap indexMap = edges.indexMap(*map);

    const std::uint8_t* texel = &indexMap.texels[static_cast<std::size_t>(cell(last, 5) * 4)];
    EXPECT_EQ(texel[0], 0x02);
    EXPECT_EQ(texel[1], 0x01);
    EXPECT_EQ(texel[2], 3);
    EXPECT_EQ(texel[3] & 1, 0) << "the last column has no east edge";
    EXPECT_EQ(texel[3] & 4, 4) << "rotated quad";
    EXPECT_EQ(texel[3] & 2, 2) << "south neighbour 1 is exempt from 0x0102";
    EXPECT_EQ(maskOf(indexMap, 5, last) & 2, 0) << "the last row has no south edge";
    EXPECT_EQ(maskOf(indexMap, 4, last) & 1, 1) << "texture 1 west of texture 9";
}

TEST(TerrainEdgeBlending, RulesChangeOnlyWhenAngleOrListsDifferAndWidthIsClamped)
{
    KRTerrainEdgeBlending edges;
    EXPECT_TRUE(edges.setSplatRules(40.0f, {{3, {5, 6}}}));
    EXPECT_FALSE(edges.setSplatRules(40.0f, {{3, {5, 6}}}));
    EXPECT_TRUE(edges.setSplatRules(40.0f, {{3, {6, 5}}})) << "the order inside a list counts";
    EXPECT_TRUE(edges.setSplatRules(41.0f, {{3, {6, 5}}}));

    edges.setBlendWidth(1.5f);
    EXPECT_EQ(edges.blendWidth(), 1.0f);
    edges.setBlendWidth(-0.2f);
    EXPECT_EQ(edges.blendWidth(), 0.0f);
}

} // namespace
