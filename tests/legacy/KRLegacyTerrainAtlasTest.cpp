// The padded 16-bit terrain atlas: layout, padding and marker resolution.
#include "legacy/KRLegacyTerrainAtlas.h"
#include "legacy/KRTexture.h"

#include <gtest/gtest.h>

namespace {

// A texture whose texels name their position: value = 1000 + row * 7 + column (no marker values).
std::vector<std::uint16_t> namedTexture(int salt)
{
    std::vector<std::uint16_t> pixels(128 * 128);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) pixels[r * 128 + c] = static_cast<std::uint16_t>(1000 + salt * 3 + r * 7 + c);
    return pixels;
}

} // namespace

TEST(KRLegacyTerrainAtlas, TilesPerRowIsTheCeilingOfTheSquareRoot)
{
    struct Case { int count, tiles; };
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {2500, 50}, {2501, 51},
                          {2600, 51}, {2601, 51}, {2602, 52}, {10001, 101}, {65536, 256}, {65537, 257}};
    for (const Case& c : cases) {
        const int b = KRLegacyTerrainAtlas::tilesPerRow(c.count);
        EXPECT_EQ(b, c.tiles) << c.count;
        EXPECT_GE(static_cast<long long>(b) * b, c.count) << "every texture has a cell";
    }
}

TEST(KRLegacyTerrainAtlas, FiveTexturesFillAThreeByThreeAtlasWithBlackSpareCells)
{
    std::vector<std::vector<std::uint16_t>> textures;
    for (int i = 0; i < 5; ++i) textures.push_back(namedTexture(i));
    const KRLegacyTerrainAtlas atlas(textures);
    ASSERT_EQ(atlas.tilesPerRow(), 3);
    ASSERT_EQ(atlas.side(), 576);
    const auto at = [&](int row, int col) { return atlas.pixels()[static_cast<std::size_t>(row) * 576 + col]; };
    // Tile k sits in column k mod 3, row k div 3, 32 texels in.
    for (int k = 0; k < 5; ++k) {
        const int top = (k / 3) * 192 + 32, left = (k % 3) * 192 + 32;
        EXPECT_EQ(at(top, left), textures[k][0]) << k;
        EXPECT_EQ(at(top + 127, left + 127), textures[k][127 * 128 + 127]) << k;
        EXPECT_EQ(at(top + 50, left + 9), textures[k][50 * 128 + 9]) << k;
    }
    for (int cell = 5; cell < 9; ++cell) {
        const int top = (cell / 3) * 192, left = (cell % 3) * 192;
        for (int r = 0; r < 192; r += 17)
            for (int c = 0; c < 192; c += 13) ASSERT_EQ(at(top + r, left + c), 0) << "cell " << cell;
    }
}

TEST(KRLegacyTerrainAtlas, PaddingRepeatsTheEdgeTexelsOutwards)
{
    const auto texture = namedTexture(0);
    const KRLegacyTerrainAtlas atlas({texture});
    ASSERT_EQ(atlas.side(), 192);
    const auto at = [&](int row, int col) { return atlas.pixels()[static_cast<std::size_t>(row) * 192 + col]; };
    const auto tex = [&](int row, int col) { return texture[row * 128 + col]; };
    struct Case { const char* side; int row, col; std::uint16_t expected; };
    const Case cases[] = {
        {"left, next to the texture", 40, 31, tex(8, 0)},
        {"left, outer column", 40, 0, tex(8, 0)},
        {"right, next to the texture", 100, 160, tex(68, 127)},
        {"right, outer column", 100, 191, tex(68, 127)},
        {"top, next to the texture", 31, 50, tex(0, 18)},
        {"top, outer row", 0, 50, tex(0, 18)},
        {"bottom, next to the texture", 160, 70, tex(127, 38)},
        {"bottom, outer row", 191, 70, tex(127, 38)},
        {"bottom-right corner", 191, 191, tex(127, 127)},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.row, c.col), c.expected) << c.side;
}

TEST(KRLegacyTerrainAtlas, MarkerValuesInsideATextureAreResolvedToo)
{
    // A texel holding the left-padding marker takes its right neighbour's value, one holding the
    // bottom marker its upper neighbour's.
    auto texture = namedTexture(0);
    texture[10 * 128 + 20] = KRLegacyTerrainAtlas::kLeftMarker;
    texture[60 * 128 + 70] = KRLegacyTerrainAtlas::kBottomMarker;
    const KRLegacyTerrainAtlas atlas({texture});
    const auto at = [&](int row, int col) { return atlas.pixels()[static_cast<std::size_t>(row) * 192 + col]; };
    EXPECT_EQ(at(32 + 10, 32 + 20), texture[10 * 128 + 21]);
    EXPECT_EQ(at(32 + 60, 32 + 70), texture[59 * 128 + 70]);
    EXPECT_EQ(atlas.makeTexture()->getWidth(), 192);
}
